set(KOVRA_EXCEL_TESTS ${CMAKE_CURRENT_LIST_DIR}/excel)
kovra_add_test(excel_export_tests SOURCES ${KOVRA_EXCEL_TESTS}/ExcelExportTest.cpp LIBS kovra_excel)

# The workbooks of every sheet kind from fixture lists, read back by openpyxl, converted by
# LibreOffice and measured by it through its Python bridge (python3-openpyxl,
# libreoffice-calc-nogui and python3-uno, installed by scripts/setup).
add_executable(excel_fixture_sheets ${KOVRA_EXCEL_TESTS}/WriteFixtureSheets.cpp)
target_link_libraries(excel_fixture_sheets PRIVATE kovra_excel Qt6::Core)
set_target_properties(excel_fixture_sheets PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
# openpyxl comes from Debian's package, so the checker runs on the system's interpreter.
find_program(KOVRA_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT KOVRA_SYSTEM_PYTHON)
  find_package(Python3 COMPONENTS Interpreter QUIET)
  set(KOVRA_SYSTEM_PYTHON ${Python3_EXECUTABLE})
endif()
if(KOVRA_SYSTEM_PYTHON)
  foreach(mode openpyxl libreoffice rowfit)
    add_test(NAME excel_sheets_${mode}
             COMMAND ${KOVRA_SYSTEM_PYTHON} ${KOVRA_EXCEL_TESTS}/check_sheets.py ${mode}
                     $<TARGET_FILE:excel_fixture_sheets> ${KOVRA_EXCEL_TESTS}/fixtures.json ${CMAKE_BINARY_DIR}/tests)
  endforeach()
  # Each workbook equal, cell for cell, to the dump made from the same fixtures by the writer that
  # held the whole sheet in memory (edge_texts: blanks, line ends, control characters, marks,
  # overlong and number-like texts, a list of wrapped paths).
  foreach(fixtures fixtures edge_texts)
    add_test(NAME excel_sheets_reference_${fixtures}
             COMMAND ${KOVRA_SYSTEM_PYTHON} ${KOVRA_EXCEL_TESTS}/check_sheets.py reference
                     $<TARGET_FILE:excel_fixture_sheets> ${KOVRA_EXCEL_TESTS}/${fixtures}.json ${CMAKE_BINARY_DIR}/tests)
    set_tests_properties(excel_sheets_reference_${fixtures} PROPERTIES TIMEOUT 120)
  endforeach()
  add_test(NAME excel_sheets_demo
           COMMAND ${KOVRA_SYSTEM_PYTHON} ${KOVRA_EXCEL_TESTS}/check_sheets.py demo ${CMAKE_BINARY_DIR}
                   ${CMAKE_BINARY_DIR}/tests)
  set_tests_properties(excel_sheets_demo PROPERTIES TIMEOUT 300)
  set_tests_properties(excel_sheets_openpyxl PROPERTIES TIMEOUT 120)
  set_tests_properties(excel_sheets_libreoffice PROPERTIES TIMEOUT 300)
  set_tests_properties(excel_sheets_rowfit PROPERTIES TIMEOUT 300)
endif()
