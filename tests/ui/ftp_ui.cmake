# The remote log browser and the download window against a real FTP server (pyftpdlib),
# started and stopped by the tests.
kovra_add_test(log_download_tests
  SOURCES ${CMAKE_SOURCE_DIR}/tests/ftp/FtpProbe.cpp ${CMAKE_SOURCE_DIR}/tests/ftp/FtpLiveServer.cpp
          ${CMAKE_CURRENT_LIST_DIR}/LogDownloadTest.cpp
  LIBS kovra_ui_main kovra_daystats
  LABELS ftp-live)
if(TARGET log_download_tests)
  target_compile_definitions(log_download_tests PRIVATE
    KOVRA_FTP_SERVER_SCRIPT="${CMAKE_SOURCE_DIR}/tests/ftp/ftp_live_server.py")
endif()
