kovra_add_test(report_core_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReportCatalogTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ReportPeriodTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ReportCellsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/BuildReportTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SummaryHourTrendTest.cpp ${CMAKE_CURRENT_LIST_DIR}/RankedListTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/HtmlExportTest.cpp ${CMAKE_CURRENT_LIST_DIR}/RawRecordsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ListSortingTest.cpp ${CMAKE_CURRENT_LIST_DIR}/RowActionsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/GroupedSumsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/DayPartsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/RankOrderTest.cpp
  LIBS kovra_reports)

kovra_add_test(show_report_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShowReportTest.cpp LIBS kovra_reports)
if(TARGET show_report_tests)
  target_compile_definitions(show_report_tests PRIVATE KOVRA_SHOW_REPORT="$<TARGET_FILE:show_report>")
  add_dependencies(show_report_tests show_report)
endif()

# Exported pages as a browser shows them (headless Chromium, installed by scripts/setup).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_FOUND)
  add_test(NAME html_pages COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/html_pages.py ${CMAKE_BINARY_DIR})
  set_tests_properties(html_pages PROPERTIES TIMEOUT 600)
endif()
