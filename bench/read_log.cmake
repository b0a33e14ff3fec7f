# build/bench/read_log LOG: reads a log as the analysis run does and prints the record rate.
# Logs for it: tests/tools/gen_logs.py bench DIR (1,000,000 lines in each format).
kovra_add_bench(read_log SOURCES ${CMAKE_CURRENT_LIST_DIR}/read_log.cpp LIBS kovra_engine)
