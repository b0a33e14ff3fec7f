kovra_add_test(daysql_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/DaySqlTest.cpp LIBS kovra_daystats kovra_engine)
