# Lays out the program folder: the executable beside its data folders.
# The data generator (tools/) makes the real data; until its output exists the bootstrap folder
# gives the program the few files it needs to start.
set(ZORUN_BOOTSTRAP_DIR ${CMAKE_SOURCE_DIR}/data/bootstrap)
file(GLOB_RECURSE ZORUN_BOOTSTRAP_FILES CONFIGURE_DEPENDS ${ZORUN_BOOTSTRAP_DIR}/*)
set(ZORUN_BOOTSTRAP_STAMP ${CMAKE_BINARY_DIR}/bootstrap_data.stamp)
add_custom_command(
  OUTPUT ${ZORUN_BOOTSTRAP_STAMP}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${ZORUN_BOOTSTRAP_DIR} -DDEST=${ZORUN_GAME_DIR}
          -P ${CMAKE_SOURCE_DIR}/cmake/CopyMissing.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${ZORUN_BOOTSTRAP_STAMP}
  DEPENDS ${ZORUN_BOOTSTRAP_FILES} ${CMAKE_SOURCE_DIR}/cmake/CopyMissing.cmake
  COMMENT "Laying out the program folder's bootstrap data")
add_custom_target(zorun_bootstrap_data ALL DEPENDS ${ZORUN_BOOTSTRAP_STAMP})
add_dependencies(zorun zorun_bootstrap_data)
