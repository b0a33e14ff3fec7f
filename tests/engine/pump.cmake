kovra_add_test(recordpump_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecordPumpTest.cpp LIBS kovra_engine)
