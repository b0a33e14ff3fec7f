/* Linked into every program of the build when jemalloc is its allocator (see the top-level
   CMakeLists). Freed pages go back to the system after a second instead of ten. An analysis
   holds them longer while its days are small, where each day takes again what the day before
   freed (FreedPagesHold, in AnalysisRun).
   One arena: the counting threads build a day's tallies and the writer's thread frees them,
   so with an arena per thread the next day's tallies took fresh pages beside the freed ones
   instead of reusing them (more page faults and a higher peak); the threads' caches keep
   the one arena's lock off the counting path.
   Huge pages for the heap: an analysis touches a few hundred megabytes of fresh heap, and on
   4 KiB pages each first touch is a page fault (about 70,000 a run of a million lines, a fifth
   of its processor time in the kernel on a virtual machine); on 2 MiB pages it takes a tenth
   of that. The kernel gives them only where asked (transparent_hugepage=madvise). */
const char* malloc_conf = "dirty_decay_ms:1000,narenas:1,thp:always";
