# The built program as a terminal user runs it: its answers to --help and --version.
kovra_add_test(app_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/CommandLineTest.cpp LIBS Qt6::Core)
if(TARGET app_tests)
  add_dependencies(app_tests kovra)
  target_compile_definitions(app_tests PRIVATE KOVRA_PROGRAM="$<TARGET_FILE:kovra>"
                                               KOVRA_VERSION="${PROJECT_VERSION}")
endif()
# The program's start with its windows' services answered by the test.
kovra_add_test(app_start_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartTest.cpp LIBS kovra_app)
