kovra_add_test(daystats_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DayTallyTest.cpp ${CMAKE_CURRENT_LIST_DIR}/HourStatsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DayTotalsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/DayReportsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ShareAbsorbTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AddressPageTallyTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PageStatsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ActionStatsTest.cpp
  LIBS kovra_daystats kovra_engine)
