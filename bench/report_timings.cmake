kovra_add_bench(report_timings SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_timings.cpp LIBS kovra_reports)
