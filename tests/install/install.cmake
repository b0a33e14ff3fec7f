# The installed program in a temporary prefix and home (cmake --install; Python's sqlite3).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_FOUND)
  add_test(NAME installed_program
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/installed_program.py ${CMAKE_BINARY_DIR}
                   ${CMAKE_SOURCE_DIR})
  set_tests_properties(installed_program PROPERTIES TIMEOUT 600)
  # The Debian package made by cpack, checked by lintian where it is installed.
  add_test(NAME debian_package
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/debian_package.py ${CMAKE_BINARY_DIR}
                   ${CMAKE_CPACK_COMMAND})
  set_tests_properties(debian_package PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
endif()
