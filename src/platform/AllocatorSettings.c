/* Linked into every program of the build when jemalloc is its allocator (see the top-level
   CMakeLists). An analysis frees each day's tallies once the day is written; jemalloc gives
   those pages back after a second instead of ten, so the next day's do not stack on top.
   One arena: the counting threads build a day's tallies and the writer's thread frees them,
   so with an arena per thread the next day's tallies took fresh pages beside the freed ones
   instead of reusing them (more page faults and a higher peak); the threads' caches keep
   the one arena's lock off the counting path. */
const char* malloc_conf = "dirty_decay_ms:1000,narenas:1";
