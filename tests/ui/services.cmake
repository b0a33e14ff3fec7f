# The windows on a laptop's screen at 200%: 1600 by 1000 pixels, 800 by 500 for the program,
# and 1366 by 768, 683 by 384 for the program.
find_package(Qt6 REQUIRED COMPONENTS Test)
kovra_add_test(small_screen_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/services/SmallScreenTest.cpp
               LIBS kovra_ui_main Qt6::Test SCREEN scaled)
kovra_add_test(laptop_screen_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/services/SmallScreenTest.cpp
               LIBS kovra_ui_main Qt6::Test SCREEN laptop)
