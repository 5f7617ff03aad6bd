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

# The generated data set: remade when a generator source or a data source is newer than its stamp.
if(TARGET zorun_datagen AND ZORUN_GENERATE_DATA)
  file(GLOB_RECURSE ZORUN_DATA_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
  list(FILTER ZORUN_DATA_SOURCES EXCLUDE REGEX "/data/bootstrap/")
  set(ZORUN_DATA_STAMP ${CMAKE_BINARY_DIR}/generated_data.stamp)
  add_custom_command(
    OUTPUT ${ZORUN_DATA_STAMP}
    COMMAND zorun_datagen ${CMAKE_SOURCE_DIR}/data ${ZORUN_GAME_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${ZORUN_DATA_STAMP}
    DEPENDS zorun_datagen ${ZORUN_DATA_SOURCES}
    COMMENT "Generating the game's data")
  add_custom_target(zorun_data ALL DEPENDS ${ZORUN_DATA_STAMP})
  # Generated files win over the bootstrap copies, which only fill what is still missing.
  add_dependencies(zorun_bootstrap_data zorun_data)
endif()
