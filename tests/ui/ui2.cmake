find_package(Qt6 REQUIRED COMPONENTS Test)
kovra_add_test(ui2_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PageTreeTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ReportQueryTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DeleteDataTest.cpp ${CMAKE_CURRENT_LIST_DIR}/IpQueryTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/LayoutTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PlainTextTest.cpp
  LIBS kovra_ui_main Qt6::Test)
