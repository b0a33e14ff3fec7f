kovra_add_bench(show_report SOURCES ${CMAKE_CURRENT_LIST_DIR}/show_report.cpp LIBS kovra_reports kovra_excel)
