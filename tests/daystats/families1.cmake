kovra_add_test(daystats_families1_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SearchKeywordTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FamiliesDayTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FamilyRulesTest.cpp
  LIBS kovra_daystats kovra_engine)
