# The windows on a laptop's screen at 200%: 800 by 500 for the program.
find_package(Qt6 REQUIRED COMPONENTS Test)
kovra_add_test(small_screen_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/services/SmallScreenTest.cpp
               LIBS kovra_ui_main Qt6::Test SCREEN scaled)
