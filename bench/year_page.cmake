# build/bench/year_page [ROWS] [--keep DIR]: a year's paths report of 216,000 rows unless given,
# shown in a report list and written as its HTML page (--xlsx: its workbook), timed.
kovra_add_bench(year_page SOURCES ${CMAKE_CURRENT_LIST_DIR}/year_page.cpp LIBS kovra_ui_reports kovra_excel)
target_compile_definitions(year_page PRIVATE KOVRA_SHIPPED_DATA="${PROJECT_SOURCE_DIR}/data/")
