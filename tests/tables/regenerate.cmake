# SPDX-License-Identifier: MIT
# Writes the shipped tables afresh from their CSV sources into a scratch
# folder and compares them byte for byte with the committed ones.
#   cmake -DGENERATOR=... -DTABLES=<data/tables> -DSCRATCH=<folder> -P regenerate.cmake
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${GENERATOR} ${TABLES} ${SCRATCH} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the generator failed (${rc})")
endif()
foreach(n RANGE 0 4)
  set(name spces00${n}.DBF)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${TABLES}/${name} ${SCRATCH}/${name}
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${name}: the committed table differs from what its source gives")
  endif()
  message(STATUS "${name}: same bytes")
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
