kovra_add_test(schema_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SchemaTest.cpp
  LIBS kovra_engine)
