# build/bench/listing_window PORT: the remote log browser lists a folder of
# bench/listing_server.py; how long its thread is kept from its event loop.
kovra_add_bench(listing_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/listing_window.cpp LIBS kovra_ui_ftp)
