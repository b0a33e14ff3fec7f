kovra_add_test(iptable_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/IpTableTest.cpp ${CMAKE_CURRENT_LIST_DIR}/IpTableDataTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ClientAddressTest.cpp
  LIBS kovra_engine)
# The data test reads the ip.dbf the build generates beside the program.
add_dependencies(iptable_tests kovra_ip_dbf)
