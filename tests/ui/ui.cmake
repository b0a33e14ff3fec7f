# The window tests click and type as the user does.
find_package(Qt6 REQUIRED COMPONENTS Test)
kovra_add_test(ui_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/main/StartUpTest.cpp ${CMAKE_CURRENT_LIST_DIR}/sites/SiteAdminTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/main/IdleLogTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/sites/DeleteSiteTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/analysis/RunTabTest.cpp ${CMAKE_CURRENT_LIST_DIR}/analysis/LogSourceDialogTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/AnswerChannelTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MessageBoxTest.cpp
  LIBS kovra_ui_main Qt6::Test)

# The program on a real display: a tour of it takes and checks pictures of the screen.
add_executable(kovra_screen_tour ${CMAKE_CURRENT_LIST_DIR}/ScreenTour.cpp)
target_link_libraries(kovra_screen_tour PRIVATE kovra_app)
set_target_properties(kovra_screen_tour PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

find_program(KOVRA_XVFB_RUN xvfb-run)
find_program(KOVRA_IMPORT import)
if(KOVRA_XVFB_RUN AND KOVRA_IMPORT)
  add_test(NAME ui_screenshot
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/screenshot.sh $<TARGET_FILE:kovra> $<TARGET_FILE:kovra_screen_tour>
            ${CMAKE_BINARY_DIR}/tests/ui_screenshot)
  # Alone, so a loaded machine does not starve the program of its first paint.
  set_tests_properties(ui_screenshot PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
  if(KOVRA_SANITIZE)
    set_property(TEST ui_screenshot APPEND PROPERTY ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp")
  endif()
endif()
