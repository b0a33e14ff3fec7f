# build/bench/visitor_records [hits]: rate of the raw visit record inserts (one prepared
# statement, one day transaction), slice by slice as the table grows.
kovra_add_bench(visitor_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/visitor_records.cpp LIBS kovra_daystats)
