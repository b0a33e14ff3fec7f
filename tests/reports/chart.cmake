kovra_add_test(chart_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ChartRendererTest.cpp LIBS kovra_chart)
