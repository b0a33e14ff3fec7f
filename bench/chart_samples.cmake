kovra_add_bench(chart_samples SOURCES ${CMAKE_CURRENT_LIST_DIR}/chart_samples.cpp LIBS kovra_chart)
