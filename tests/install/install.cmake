# The installed program in a temporary prefix and home (cmake --install; Python's sqlite3).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_FOUND)
  add_test(NAME installed_program
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/installed_program.py ${CMAKE_BINARY_DIR})
  set_tests_properties(installed_program PROPERTIES TIMEOUT 600)
endif()
