kovra_add_test(foundation_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DateTextTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MatchingFilesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SiteRecordsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SiteSettingsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ProgramDatabaseTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/HandOffTest.cpp
  LIBS kovra_engine)
