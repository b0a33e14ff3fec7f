# libFuzzer target over the log reader and the format detection; built only with clang and
# -DKOVRA_FUZZ=ON:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKOVRA_FUZZ=ON
#   ninja -C build-fuzz fuzz_logreader
# `ctest --test-dir build-fuzz -R LogReaderFuzz` runs it for 20 seconds from the demonstration
# logs (new inputs go to build-fuzz/tests/fuzz-corpus). A longer run by hand:
#   build-fuzz/tests/fuzz_logreader -max_total_time=600 build-fuzz/tests/fuzz-corpus data/sample
if(KOVRA_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(fuzz_logreader
    ${CMAKE_CURRENT_LIST_DIR}/LogReaderFuzz.cpp
    ${CMAKE_SOURCE_DIR}/src/engine/LogReader.cpp
    ${CMAKE_SOURCE_DIR}/src/engine/LogFormat.cpp)
  target_include_directories(fuzz_logreader PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(fuzz_logreader PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(fuzz_logreader PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_logreader PRIVATE kovra_platform)
  set_target_properties(fuzz_logreader PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(_fuzz_corpus ${CMAKE_BINARY_DIR}/tests/fuzz-corpus)
  file(MAKE_DIRECTORY ${_fuzz_corpus})
  add_test(NAME LogReaderFuzz
    COMMAND fuzz_logreader -max_total_time=20 -max_len=8192 -timeout=10 -rss_limit_mb=2048
            ${_fuzz_corpus} ${KOVRA_DATA_SOURCE}/sample)
  set_tests_properties(LogReaderFuzz PROPERTIES TIMEOUT 120)
endif()

# The listing line parser and the remote file list's sorts, from the seeds in listing-seeds/
# (first byte: the server type). `ctest -R ListingParserFuzz` runs it for 10 seconds.
if(KOVRA_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(fuzz_listing
    ${CMAKE_CURRENT_LIST_DIR}/ListingParserFuzz.cpp
    ${CMAKE_SOURCE_DIR}/src/ftp/ListingParser.cpp
    ${CMAKE_SOURCE_DIR}/src/ftp/ListingDate.cpp
    ${CMAKE_SOURCE_DIR}/src/ftp/RemoteText.cpp
    ${CMAKE_SOURCE_DIR}/src/ftp/TMFtpFileInfoList.cpp)
  target_include_directories(fuzz_listing PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(fuzz_listing PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(fuzz_listing PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_listing PRIVATE kovra_platform Qt6::Core)
  set_target_properties(fuzz_listing PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(_listing_corpus ${CMAKE_BINARY_DIR}/tests/fuzz-listing-corpus)
  file(MAKE_DIRECTORY ${_listing_corpus})
  add_test(NAME ListingParserFuzz
    COMMAND fuzz_listing -max_total_time=10 -max_len=4096 -timeout=10 -rss_limit_mb=2048
            ${_listing_corpus} ${CMAKE_CURRENT_LIST_DIR}/listing-seeds)
  set_tests_properties(ListingParserFuzz PROPERTIES TIMEOUT 120)
endif()
