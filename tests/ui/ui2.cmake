find_package(Qt6 REQUIRED COMPONENTS Test)
kovra_add_test(ui2_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pages/PageTreeTest.cpp ${CMAKE_CURRENT_LIST_DIR}/query/ReportQueryTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/query/DeleteDataTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ipquery/IpQueryTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/main/LayoutTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PlainTextTest.cpp
  LIBS kovra_ui_main Qt6::Test)
