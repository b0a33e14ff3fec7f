kovra_add_test(run_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/AnalysisRunTest.cpp ${CMAKE_CURRENT_LIST_DIR}/RunWriterTest.cpp
               ${CMAKE_CURRENT_LIST_DIR}/WalCheckpointerTest.cpp ${CMAKE_CURRENT_LIST_DIR}/DualStackLogTest.cpp
               LIBS kovra_daystats)
