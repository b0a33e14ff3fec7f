kovra_add_test(LogReaderTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LogReaderTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/LogReaderFormatTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/LogFieldParsersTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/LogReaderSampleTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/LogReaderAddressTest.cpp
  LIBS kovra_engine)

# The demonstration logs are exactly what their generator writes.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_samples_out ${CMAKE_BINARY_DIR}/generated-samples)
  add_test(NAME LogSamplesMatchTheirGenerator
    COMMAND sh -c "rm -rf '${_samples_out}' && '${Python3_EXECUTABLE}' '${CMAKE_SOURCE_DIR}/tests/tools/gen_logs.py' samples --out '${_samples_out}' >/dev/null && diff -r '${_samples_out}' '${KOVRA_DATA_SOURCE}/sample'")
endif()
