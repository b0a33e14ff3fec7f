kovra_add_test(extension_report_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ExtensionReportsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ExtensionPageTest.cpp
  LIBS kovra_reports)
