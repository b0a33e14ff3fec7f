kovra_add_test(hashed_store_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HashedStoreTest.cpp
  LIBS kovra_platform)
