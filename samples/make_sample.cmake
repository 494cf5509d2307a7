# Writes the sample archive ARCHIVE with UNLHA from a copy of SOURCE in STAGE that has fixed
# permissions and, when SOURCE_DATE_EPOCH is set, that time on every file and folder: the archive
# is then the same in every build of one source, whatever the checkout's times and the builder's
# umask. NAMES: the top-level names, in the order they are added.
# cmake -DUNLHA=... -DARCHIVE=... -DSOURCE=... -DSTAGE=... -DNAMES=a;b -P make_sample.cmake
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
file(GLOB top LIST_DIRECTORIES true ${SOURCE}/*)
file(COPY ${top} DESTINATION ${STAGE}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: $ENV{SOURCE_DATE_EPOCH}")
  endif()
  file(GLOB_RECURSE staged LIST_DIRECTORIES true ${STAGE}/*)
  execute_process(COMMAND touch -h -d @$ENV{SOURCE_DATE_EPOCH} ${staged} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "touch could not set the sample files' times")
  endif()
endif()
file(REMOVE ${ARCHIVE})
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 ${UNLHA} a -lh5 ${ARCHIVE} ${NAMES}
  WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "unlha a could not write ${ARCHIVE} (result ${failed})")
endif()
