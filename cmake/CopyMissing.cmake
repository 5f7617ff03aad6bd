# Copies every file of SOURCE into DEST where DEST does not have it yet, so generated data is
# never overwritten by the bootstrap copies.
file(GLOB_RECURSE files RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(f IN LISTS files)
  if(NOT EXISTS ${DEST}/${f})
    get_filename_component(dir ${DEST}/${f} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(COPY ${SOURCE}/${f} DESTINATION ${dir})
  endif()
endforeach()
