# The FTP windows and the controls that follow a client, against a real FTP server (pyftpdlib)
# started and stopped by the tests.
# The download window's test clicks its buttons, the file list's test its header, with Qt's
# test library.
find_package(Qt6 REQUIRED COMPONENTS Test)
set(KOVRA_UI_FTP_TESTS ${CMAKE_CURRENT_LIST_DIR}/ftp)
kovra_add_test(ftp_views_tests
  SOURCES ${CMAKE_SOURCE_DIR}/tests/ftp/FtpProbe.cpp ${CMAKE_SOURCE_DIR}/tests/ftp/FtpLiveServer.cpp
          ${KOVRA_UI_FTP_TESTS}/FtpMessageLogTest.cpp
          ${KOVRA_UI_FTP_TESTS}/FtpFailureTextTest.cpp
          ${KOVRA_UI_FTP_TESTS}/FtpFileListTest.cpp
          ${KOVRA_UI_FTP_TESTS}/FtpFolderTreeTest.cpp
  LIBS kovra_ui_ftp Qt6::Test
  LABELS ftp-live)
kovra_add_test(log_download_tests
  SOURCES ${CMAKE_SOURCE_DIR}/tests/ftp/FtpProbe.cpp ${CMAKE_SOURCE_DIR}/tests/ftp/FtpLiveServer.cpp
          ${KOVRA_UI_FTP_TESTS}/LogDownloadTest.cpp
  LIBS kovra_ui_main kovra_daystats Qt6::Test
  LABELS ftp-live)
foreach(t ftp_views_tests log_download_tests)
  if(TARGET ${t})
    target_compile_definitions(${t} PRIVATE
      KOVRA_FTP_SERVER_SCRIPT="${CMAKE_SOURCE_DIR}/tests/ftp/ftp_live_server.py")
  endif()
endforeach()
