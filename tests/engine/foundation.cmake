kovra_add_test(foundation_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SystemTextTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SiteRecordsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SiteSettingsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/DataModuleTest.cpp
  LIBS kovra_engine)
