kovra_add_test(run_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/AnalysisRunTest.cpp ${CMAKE_CURRENT_LIST_DIR}/RunWriterTest.cpp
               ${CMAKE_CURRENT_LIST_DIR}/WalCheckpointerTest.cpp ${CMAKE_CURRENT_LIST_DIR}/DualStackLogTest.cpp
               ${CMAKE_CURRENT_LIST_DIR}/AnalyseLogCommandTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CountingShardsTest.cpp
               ${CMAKE_CURRENT_LIST_DIR}/SharedDatabaseTest.cpp
               LIBS kovra_daystats)
if(TARGET run_tests)
  # The command-line harness runs as a program of its own.
  target_compile_definitions(run_tests PRIVATE KOVRA_BENCH_DIR="${KOVRA_BENCH_DIR}")
  add_dependencies(run_tests analyse_log)
endif()
