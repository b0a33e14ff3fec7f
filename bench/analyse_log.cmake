kovra_add_bench(analyse_log SOURCES ${CMAKE_CURRENT_LIST_DIR}/analyse_log.cpp LIBS kovra_daystats)
# A run reads the schema, ip.dbf and rur.ini beside the program: built with it, so that
# `--target analyse_log` alone measures a run that locates its visitors.
add_dependencies(analyse_log kovra_data kovra_ip_dbf)
