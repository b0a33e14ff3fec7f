# Copies data/ beside the program (schema, rur.ini, report templates, sample logs).
# ip.dbf is generated from the shipped range table by the engine's generator (see src/engine).
file(GLOB_RECURSE KOVRA_DATA_FILES CONFIGURE_DEPENDS
     RELATIVE ${KOVRA_DATA_SOURCE} ${KOVRA_DATA_SOURCE}/*)
set(KOVRA_STAGED_DATA "")
foreach(f IN LISTS KOVRA_DATA_FILES)
  if(f MATCHES "^iptable/")
    continue()
  endif()
  add_custom_command(OUTPUT ${KOVRA_BIN_DIR}/${f}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KOVRA_DATA_SOURCE}/${f} ${KOVRA_BIN_DIR}/${f}
    DEPENDS ${KOVRA_DATA_SOURCE}/${f} VERBATIM)
  list(APPEND KOVRA_STAGED_DATA ${KOVRA_BIN_DIR}/${f})
endforeach()
add_custom_target(kovra_data ALL DEPENDS ${KOVRA_STAGED_DATA})
