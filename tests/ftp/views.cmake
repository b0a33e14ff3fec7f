# The address parser on its own; the controls that follow a client, against a real server
# (pyftpdlib) started and stopped by the tests.
kovra_add_test(ftp_url_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FtpUrlTest.cpp
  LIBS kovra_ftp)

kovra_add_test(ftp_views_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FtpProbe.cpp ${CMAKE_CURRENT_LIST_DIR}/FtpLiveServer.cpp
          ${CMAKE_CURRENT_LIST_DIR}/views/TMFtpMessengerTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/views/TMFtpListViewTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/views/TMFtpTreeViewTest.cpp
  LIBS kovra_ftp_views
  LABELS ftp-live)
if(TARGET ftp_views_tests)
  target_compile_definitions(ftp_views_tests PRIVATE
    KOVRA_FTP_SERVER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/ftp_live_server.py")
endif()
