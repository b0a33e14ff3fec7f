/* Linked into every program of the build when jemalloc is its allocator (see the top-level
   CMakeLists). An analysis frees each day's tallies once the day is written; jemalloc gives
   those pages back after a second instead of ten, so the next day's do not stack on top. */
const char* malloc_conf = "dirty_decay_ms:1000";
