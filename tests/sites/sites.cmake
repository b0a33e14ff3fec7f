kovra_add_test(sites_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SiteTablesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AnalysedDataTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SiteFoldersTest.cpp
  LIBS kovra_sites)
