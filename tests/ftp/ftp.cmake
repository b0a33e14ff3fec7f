set(KOVRA_FTP_TEST_SUPPORT
  ${CMAKE_CURRENT_LIST_DIR}/FtpProbe.cpp ${CMAKE_CURRENT_LIST_DIR}/ScriptedFtpServer.cpp)

kovra_add_test(ftp_client_tests
  SOURCES ${KOVRA_FTP_TEST_SUPPORT}
          ${CMAKE_CURRENT_LIST_DIR}/FtpReplyReaderTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FtpSocketTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FtpClientTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FtpLoginTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FtpDataTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FtpCommandsTest.cpp
  LIBS kovra_ftp)

# Against a real server (pyftpdlib), started and stopped by the tests themselves.
kovra_add_test(ftp_live_tests
  SOURCES ${KOVRA_FTP_TEST_SUPPORT} ${CMAKE_CURRENT_LIST_DIR}/FtpLiveServer.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FtpLiveTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FtpTransferLiveTest.cpp
  LIBS kovra_ftp
  LABELS ftp-live)
if(TARGET ftp_live_tests)
  target_compile_definitions(ftp_live_tests PRIVATE
    KOVRA_FTP_SERVER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/ftp_live_server.py")
endif()
