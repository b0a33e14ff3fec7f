# build/bench/day_reports [hits]: dispatch rate of the daily statistics over every family and
# the time to merge and write one day (append onto a stored day, in one transaction).
kovra_add_bench(day_reports SOURCES ${CMAKE_CURRENT_LIST_DIR}/day_reports.cpp LIBS kovra_daystats)
