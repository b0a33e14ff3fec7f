# build/bench/sort_listing [ENTRIES]: parses a made-up Unix listing of a log folder (100,000
# entries unless given) and sorts it by every key the file list view offers.
kovra_add_bench(sort_listing SOURCES ${CMAKE_CURRENT_LIST_DIR}/sort_listing.cpp LIBS kovra_ftp)
