# build/bench/ip_table [ip.dbf]: load time of the IP table and the rate of address lookups.
kovra_add_bench(ip_table SOURCES ${CMAKE_CURRENT_LIST_DIR}/ip_table.cpp LIBS kovra_engine)
add_dependencies(ip_table kovra_ip_dbf)
