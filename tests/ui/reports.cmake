# The report windows: report, summary, path and extension windows and the Excel button,
# offscreen on databases the tests fill.
# The list tests click header sections with Qt's test library.
find_package(Qt6 REQUIRED COMPONENTS Test)
set(KOVRA_UI_REPORTS_TESTS ${CMAKE_CURRENT_LIST_DIR}/reports)
kovra_add_test(report_window_tests SOURCES ${KOVRA_UI_REPORTS_TESTS}/ReportWindowTest.cpp LIBS kovra_ui_main Qt6::Test)
kovra_add_test(extension_window_tests SOURCES ${KOVRA_UI_REPORTS_TESTS}/ExtensionReportWindowTest.cpp
               LIBS kovra_ui_main Qt6::Test)
kovra_add_test(excel_window_tests SOURCES ${KOVRA_UI_REPORTS_TESTS}/ExcelWindowTest.cpp LIBS kovra_ui_main Qt6::Test)
kovra_add_test(report_look_tests SOURCES ${KOVRA_UI_REPORTS_TESTS}/ReportWindowLookTest.cpp LIBS kovra_ui_main)
kovra_add_test(report_list_tests SOURCES ${KOVRA_UI_REPORTS_TESTS}/ReportListTest.cpp LIBS kovra_ui_reports Qt6::Test)
kovra_add_test(report_frame_tests SOURCES ${KOVRA_UI_REPORTS_TESTS}/ReportDialogFrameTest.cpp LIBS kovra_ui_main Qt6::Test)
kovra_add_test(export_close_tests SOURCES ${KOVRA_UI_REPORTS_TESTS}/ExportCloseTest.cpp LIBS kovra_ui_main Qt6::Test)
