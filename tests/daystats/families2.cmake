kovra_add_test(daystats_families2_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BrowserStatsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/EntryExitStatsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ChannelDayStatsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ProviderStatsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/IpStatsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/VisitClassStatsTest.cpp
  LIBS kovra_daystats kovra_engine)
