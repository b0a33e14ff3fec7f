# build/bench/classify_hits [hits]: ProcessHit rate and heap allocations per hit.
kovra_add_bench(classify_hits SOURCES ${CMAKE_CURRENT_LIST_DIR}/classify_hits.cpp LIBS kovra_engine)
