# build/bench/excel_sheets [ROWS] [paths]: a list of ROWS items (100,000 unless given) written as
# each list sheet, timed, with the resident peak.
kovra_add_bench(excel_sheets SOURCES ${CMAKE_CURRENT_LIST_DIR}/excel_sheets.cpp LIBS kovra_excel)
