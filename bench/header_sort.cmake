# build/bench/header_sort [ROWS] [report|ip]: a header click on a list of 200,000 rows unless
# given, with no row and with a row selected, on the path list (its number column and its two
# text columns) and on the IP query tab's list.
find_package(Qt6 REQUIRED COMPONENTS Test)
kovra_add_bench(header_sort SOURCES ${CMAKE_CURRENT_LIST_DIR}/header_sort.cpp LIBS kovra_ui_main Qt6::Test)
