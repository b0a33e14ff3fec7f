# build/bench/compaction_pause [MEGABYTES] [SEED]: a month deleted through the main window on a
# database of about MEGABYTES (1200 unless given); the longest time the window's thread is away
# from its event loop until the completion box. SEED keeps the made database for later runs.
find_package(Qt6 REQUIRED COMPONENTS Test)
kovra_add_bench(compaction_pause SOURCES ${CMAKE_CURRENT_LIST_DIR}/compaction_pause.cpp LIBS kovra_ui_main Qt6::Test)
