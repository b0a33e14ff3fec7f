kovra_add_test(demolog_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/DemoLogsTest.cpp LIBS kovra_daystats)
