kovra_add_test(extension_report_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ExtensionReportsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ExtensionPageTest.cpp
  LIBS kovra_reports)
kovra_add_test(extension_window_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ExtensionWindowTest.cpp LIBS kovra_ui_main)
