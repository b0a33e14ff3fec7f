kovra_add_test(FtpUtilitiesTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FtpAddressTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ListingDateTest.cpp
  LIBS kovra_ftp)

kovra_add_test(FtpListingTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ListingParserTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/RemoteFileListTest.cpp
  LIBS kovra_ftp)

kovra_add_test(FtpCacheTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ListingCacheTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/IndexFileTest.cpp
  LIBS kovra_ftp)
