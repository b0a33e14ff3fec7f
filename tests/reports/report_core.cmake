kovra_add_test(report_core_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReportCatalogTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ReportPeriodTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ReportCellsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/BuildReportTest.cpp
  LIBS kovra_reports)

kovra_add_test(show_report_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShowReportTest.cpp LIBS kovra_engine)
if(TARGET show_report_tests)
  target_compile_definitions(show_report_tests PRIVATE KOVRA_SHOW_REPORT="$<TARGET_FILE:show_report>")
  add_dependencies(show_report_tests show_report)
endif()
