kovra_add_test(platform_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextTest.cpp ${CMAKE_CURRENT_LIST_DIR}/DatabaseTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/KeyedListIniTest.cpp ${CMAKE_CURRENT_LIST_DIR}/DiskSpaceTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ProgramFoldersTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FreedMemoryTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ByteBlocksTest.cpp ${CMAKE_CURRENT_LIST_DIR}/DatabaseFilesTest.cpp
  LIBS kovra_platform)
