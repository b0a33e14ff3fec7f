kovra_add_bench(open_report SOURCES ${CMAKE_CURRENT_LIST_DIR}/open_report.cpp LIBS kovra_ui_main)
