kovra_add_bench(analyse_log SOURCES ${CMAKE_CURRENT_LIST_DIR}/analyse_log.cpp LIBS kovra_daystats)
