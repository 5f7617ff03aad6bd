# Copies another build's generated data into this build's program folder: everything there but its
# executable. Files already copied (same time stamp) are left alone.
if(NOT IS_DIRECTORY "${FROM}/Meshes")
  message(FATAL_ERROR "No generated data in ${FROM}: build that program folder first")
endif()
file(GLOB entries RELATIVE "${FROM}" "${FROM}/*")
list(REMOVE_ITEM entries zorun)
foreach(entry IN LISTS entries)
  file(COPY "${FROM}/${entry}" DESTINATION "${OUTPUT}")
endforeach()
