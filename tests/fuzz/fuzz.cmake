# libFuzzer targets over the readers of outside input: the log reader with the format
# detection, the ip.dbf reader, the INI reader and the search keyword decoder. Built only with
# clang and -DKOVRA_FUZZ=ON, which instruments every library they link as well:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKOVRA_FUZZ=ON
#   ninja -C build-fuzz kovra_fuzzers
# `ctest --test-dir build-fuzz -L fuzz` runs each for a bounded time from the shipped files
# (the demonstration logs, the head of ip.dbf, rur.ini, the keywords of the demonstration
# logs); new inputs go to build-fuzz/tests/fuzz-corpus/<target>, an input that breaks a target
# to build-fuzz/tests/fuzz-crashes. A longer run by hand:
#   build-fuzz/tests/fuzz_logreader -max_total_time=600 build-fuzz/tests/fuzz-corpus/fuzz_logreader \
#       build-fuzz/tests/fuzz-seeds/log
if(KOVRA_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Seconds each target runs under ctest; scripts/test runs the four side by side.
  set(KOVRA_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzz target runs under ctest")
  set(_fuzz_seeds ${CMAKE_BINARY_DIR}/tests/fuzz-seeds)
  add_custom_target(kovra_fuzzers)

  # kovra_add_fuzz(NAME TEST name MAX_LEN bytes SOURCES a.cpp LIBS lib SEEDS dir...)
  function(kovra_add_fuzz name)
    cmake_parse_arguments(F "" "TEST;MAX_LEN" "SOURCES;LIBS;SEEDS" ${ARGN})
    add_executable(${name} ${F_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests/fuzz)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests AUTOMOC OFF)
    add_dependencies(kovra_fuzzers ${name})
    set(corpus ${CMAKE_BINARY_DIR}/tests/fuzz-corpus/${name})
    set(crashes ${CMAKE_BINARY_DIR}/tests/fuzz-crashes)
    file(MAKE_DIRECTORY ${corpus} ${crashes})
    add_test(NAME ${F_TEST}
      COMMAND ${name} -max_total_time=${KOVRA_FUZZ_SECONDS} -max_len=${F_MAX_LEN} -timeout=10
              -rss_limit_mb=2048 -artifact_prefix=${crashes}/${name}- ${corpus} ${F_SEEDS})
    set_tests_properties(${F_TEST} PROPERTIES TIMEOUT 120 LABELS fuzz)
  endfunction()

  # The log reader's target takes byte 0 as its control byte (bit 0: the IIS file name; the
  # rest: a small chunk size) and the rest as the file, so each demonstration log is seeded as a
  # control byte and its head within the fuzzed length, its last part line dropped: "1" (odd,
  # the IIS name, chunk 25) for the logs named so, "0" (even, access.log, chunk 25) else.
  set(_log_max_len 8192)
  math(EXPR _log_body "${_log_max_len} - 1")
  file(GLOB _sample_logs CONFIGURE_DEPENDS ${KOVRA_DATA_SOURCE}/sample/*.log)
  set(_log_seeds "")
  foreach(log IN LISTS _sample_logs)
    get_filename_component(_name ${log} NAME)
    set(_control 0)
    if(_name MATCHES "^in[0-9][0-9][0-9][0-9][0-9][0-9]")
      set(_control 1)
    endif()
    set(_seed ${_fuzz_seeds}/log/${_name})
    add_custom_command(OUTPUT ${_seed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_fuzz_seeds}/log
      COMMAND sh -c "{ printf %s \"$0\"; head -c \"$1\" \"$2\" | LC_ALL=C sed '$d'; } > \"$3\""
              ${_control} ${_log_body} ${log} ${_seed}
      DEPENDS ${log} VERBATIM)
    list(APPEND _log_seeds ${_seed})
  endforeach()
  add_custom_target(kovra_fuzz_log_seeds DEPENDS ${_log_seeds})
  kovra_add_fuzz(fuzz_logreader TEST LogReaderFuzz MAX_LEN ${_log_max_len}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/LogReaderFuzz.cpp LIBS kovra_engine
    SEEDS ${_fuzz_seeds}/log)
  add_dependencies(fuzz_logreader kovra_fuzz_log_seeds)

  # The head of the shipped ip.dbf: its header, descriptors and first records.
  add_custom_command(OUTPUT ${_fuzz_seeds}/ipdbf/ip-head.dbf
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_fuzz_seeds}/ipdbf
    COMMAND dd if=${KOVRA_BIN_DIR}/ip.dbf of=${_fuzz_seeds}/ipdbf/ip-head.dbf bs=4096 count=1 status=none
    DEPENDS kovra_ip_dbf ${KOVRA_BIN_DIR}/ip.dbf VERBATIM)
  add_custom_target(kovra_fuzz_ipdbf_seed DEPENDS ${_fuzz_seeds}/ipdbf/ip-head.dbf)
  kovra_add_fuzz(fuzz_iptable TEST IpTableFuzz MAX_LEN 4096
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/IpTableFuzz.cpp LIBS kovra_engine
    SEEDS ${_fuzz_seeds}/ipdbf)
  add_dependencies(fuzz_iptable kovra_fuzz_ipdbf_seed)

  configure_file(${KOVRA_DATA_SOURCE}/rur.ini ${_fuzz_seeds}/ini/rur.ini COPYONLY)
  kovra_add_fuzz(fuzz_inifile TEST IniFileFuzz MAX_LEN 2048
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/IniFileFuzz.cpp LIBS kovra_engine
    SEEDS ${_fuzz_seeds}/ini)

  # The keyword parameters of the referrers in the demonstration logs, one seed each.
  file(GLOB _sample_logs ${KOVRA_DATA_SOURCE}/sample/*)
  set(_keywords "")
  foreach(log IN LISTS _sample_logs)
    file(STRINGS ${log} _lines REGEX "[?&](wd|q|word|query|keyword)=")
    foreach(line IN LISTS _lines)
      string(REGEX MATCHALL "[?&](wd|q|word|query|keyword)=[^& \"]*" _found "${line}")
      foreach(k IN LISTS _found)
        string(REGEX REPLACE "^[?&][a-z]+=" "" k "${k}")
        list(APPEND _keywords "${k}")
      endforeach()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _keywords)
  file(MAKE_DIRECTORY ${_fuzz_seeds}/keyword)
  set(_n 0)
  foreach(k IN LISTS _keywords)
    math(EXPR _n "${_n} + 1")
    file(WRITE ${_fuzz_seeds}/keyword/sample-${_n} "${k}")
  endforeach()
  kovra_add_fuzz(fuzz_keyword TEST KeywordFuzz MAX_LEN 1024
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/KeywordFuzz.cpp LIBS kovra_daystats
    SEEDS ${_fuzz_seeds}/keyword)
endif()

# The listing line parser and the remote file list's sorts, from the seeds in listing-seeds/
# (first byte: the server type). `ctest -R ListingParserFuzz` runs it for 10 seconds.
if(KOVRA_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(fuzz_listing
    ${CMAKE_CURRENT_LIST_DIR}/ListingParserFuzz.cpp
    ${CMAKE_SOURCE_DIR}/src/ftp/ListingParser.cpp
    ${CMAKE_SOURCE_DIR}/src/ftp/ListingDate.cpp
    ${CMAKE_SOURCE_DIR}/src/ftp/RemoteText.cpp
    ${CMAKE_SOURCE_DIR}/src/ftp/RemoteFileList.cpp)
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
  set_tests_properties(ListingParserFuzz PROPERTIES TIMEOUT 120 LABELS fuzz)
  add_dependencies(kovra_fuzzers fuzz_listing)
endif()
