# The address parser on its own.
kovra_add_test(ftp_url_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FtpUrlTest.cpp
  LIBS kovra_ftp)
