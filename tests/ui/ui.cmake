kovra_add_test(ui_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartUpTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SiteAdminTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/RunTabTest.cpp ${CMAKE_CURRENT_LIST_DIR}/LogSourceDialogTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/AnswerChannelTest.cpp
  LIBS kovra_ui_main)

find_program(KOVRA_XVFB_RUN xvfb-run)
find_program(KOVRA_IMPORT import)
if(KOVRA_XVFB_RUN AND KOVRA_IMPORT)
  add_test(NAME ui_screenshot
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/screenshot.sh $<TARGET_FILE:kovra> ${CMAKE_BINARY_DIR}/tests/ui_screenshot.png)
  # Alone, so a loaded machine does not starve the program of its first paint.
  set_tests_properties(ui_screenshot PROPERTIES TIMEOUT 180 RUN_SERIAL TRUE)
endif()
