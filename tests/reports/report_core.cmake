kovra_add_test(report_core_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReportCatalogTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ReportPeriodTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ReportCellsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/BuildReportTest.cpp
  LIBS kovra_reports)
