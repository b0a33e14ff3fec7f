# kovra_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS label] [SCREEN name])
# One gtest executable, discovered at test time so the build needs no display. Its windows show
# offscreen on the screen tests/data/screens/<SCREEN>.json describes, "normal" unless told.
# Tests on a screen of their own are named after it ("laptop/..."): one source may run on
# several screens, and ctest gives a test's settings to every test of its name.
if(KOVRA_TSAN)
  add_custom_target(tsan_tests)
endif()
function(kovra_add_test name)
  cmake_parse_arguments(T "" "SCREEN" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_SCREEN)
    set(T_SCREEN normal)
  endif()
  set(platform "offscreen:configfile=${CMAKE_SOURCE_DIR}/tests/data/screens/${T_SCREEN}.json")
  # Several developers share one working tree: a test whose sources are still being written
  # is left out locally, but never in CI.
  foreach(src IN LISTS T_SOURCES)
    if(NOT EXISTS ${src})
      if(DEFINED ENV{CI})
        message(FATAL_ERROR "test ${name}: missing source ${src}")
      endif()
      message(WARNING "test ${name} left out: missing source ${src}")
      return()
    endif()
  endforeach()
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/TestMain.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest Qt6::Widgets)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    KOVRA_DATA_SOURCE="${KOVRA_DATA_SOURCE}" KOVRA_BIN_DIR="${KOVRA_BIN_DIR}" KOVRA_TEST_PLATFORM="${platform}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(${name} kovra_data)
  set(props ENVIRONMENT "QT_QPA_PLATFORM=${platform}" TIMEOUT 300)
  if(KOVRA_TSAN)
    # A property of its own: a list in ENVIRONMENT would not survive the discovery script.
    list(APPEND props ENVIRONMENT_MODIFICATION "TSAN_OPTIONS=set:${KOVRA_TSAN_OPTIONS}")
    # The analysis, the day statistics and the reports of a long period run threads of their
    # own: their tests are the ones the ThreadSanitizer build runs (docs/sanitizers.md).
    get_filename_component(area ${CMAKE_CURRENT_LIST_DIR} NAME)
    if(area STREQUAL "engine" OR area STREQUAL "daystats" OR area STREQUAL "reports")
      list(APPEND T_LABELS tsan)
      add_dependencies(tsan_tests ${name})
    endif()
  endif()
  if(T_LABELS)
    list(APPEND props LABELS ${T_LABELS})
  endif()
  set(prefix "")
  if(NOT T_SCREEN STREQUAL "normal")
    set(prefix "${T_SCREEN}/")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${prefix}" PROPERTIES ${props})
endfunction()
