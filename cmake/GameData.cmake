# Lays out the program folder: the executable beside the data folders the generator makes.
# The data set is remade when it is missing, or older than a data source or the generator.
if(TARGET zorun_datagen AND ZORUN_GENERATE_DATA)
  add_custom_target(zorun_data ALL
    COMMAND ${CMAKE_COMMAND} -DGENERATOR=$<TARGET_FILE:zorun_datagen> -DSOURCE=${CMAKE_SOURCE_DIR}/data
            -DOUTPUT=${ZORUN_GAME_DIR} -DSTAMP=${CMAKE_BINARY_DIR}/generated_data.stamp
            -P ${CMAKE_SOURCE_DIR}/cmake/RunDatagen.cmake
    DEPENDS zorun_datagen
    COMMENT "Checking the game's data")
  add_dependencies(zorun zorun_data)
elseif(ZORUN_DATA_FROM)
  add_custom_target(zorun_data ALL
    COMMAND ${CMAKE_COMMAND} -DFROM=${ZORUN_DATA_FROM} -DOUTPUT=${ZORUN_GAME_DIR}
            -P ${CMAKE_SOURCE_DIR}/cmake/CopyGameData.cmake
    COMMENT "Copying the game's data from ${ZORUN_DATA_FROM}")
  add_dependencies(zorun zorun_data)
endif()
