kovra_add_test(hit_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HitClassifierTest.cpp ${CMAKE_CURRENT_LIST_DIR}/VisitTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ChannelStatsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/HitPageRuleTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/VisitPathTest.cpp ${CMAKE_CURRENT_LIST_DIR}/TextPoolTest.cpp
  LIBS kovra_engine)
