/* Linked into every program of the build when jemalloc is its allocator (see the top-level
   CMakeLists). Freed pages go back to the system after a second instead of ten. An analysis
   holds them longer while its days are small, where each day takes again what the day before
   freed (FreedPagesHold, in AnalysisRun).
   One arena: the counting threads build a day's tallies and the writer's thread frees them,
   so with an arena per thread the next day's tallies took fresh pages beside the freed ones
   instead of reusing them (more page faults and a higher peak); the threads' caches keep
   the one arena's lock off the counting path.
   No huge pages asked for: the heap takes what the system gives by default (none where
   transparent_hugepage=madvise, as on Debian). Asked for, each 2 MiB page is resident whole
   however little of it is used (an analysis peaked 12 to 17 MiB higher, a year's report up to
   90 MiB), and a fault on one must find and clear 2 MiB at once: where memory is fragmented,
   or on a virtual machine whose host takes freed memory back, those faults cost more than the
   4 KiB faults they spare (a year's largest report took 1.8 s instead of 1.0 from the click to
   its first paint, the analysis of a million lines 1.2 times the wall time). Where they are
   cheap, going without costs the analysis up to a tenth more processor time (more misses of
   the processor's address cache) and some lists of a year a tenth more time in repeated builds
   (docs/benchmarks.md, "Huge pages").
   A freed block is taken again for blocks of any size (by default jemalloc carves nothing out
   of a freed block more than 64 times the size asked), and blocks of 8 MiB and more come from
   the one arena too, not from an arena of their own that gives pages back at once. So while
   the report window holds freed pages (FreedPagesHold), the rows and items of a year's list
   take the pages its build's tables freed instead of fresh ones.
   Blocks of up to 4 KiB are cut from runs of 32 KiB (of 512 blocks where that is less)
   instead of one page or a few: each new run is taken from the arena's free blocks under its
   lock, and a year's list of addresses took tens of thousands of them (a row's texts on each
   build thread, two blocks for each of the list's items on the program's thread), its build
   threads meeting at that lock. A run of small days peaked no higher. */
const char* malloc_conf =
    "dirty_decay_ms:1000,narenas:1,lg_extent_max_active_fit:30,oversize_threshold:0,slab_sizes:1-4096:8";
