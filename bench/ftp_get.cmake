# build/bench/ftp_get [--active] URL DEST [URL DEST ...] | [--active] --list URL: the FTP client
# on the command line (bench/ftp_vs_curl.sh measures it against curl).
kovra_add_bench(ftp_get SOURCES ${CMAKE_CURRENT_LIST_DIR}/ftp_get.cpp LIBS kovra_ftp)
