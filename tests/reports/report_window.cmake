kovra_add_test(report_window_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReportWindowTest.cpp LIBS kovra_ui_main)
