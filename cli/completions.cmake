# SPDX-License-Identifier: MIT
# The completion scripts of the command, each written by the command:
#   cmake -DPROGRAM=<torsvit> -DDIR=<folder> -P completions.cmake
# gives DIR/torsvit.bash, DIR/_torsvit (zsh) and DIR/torsvit.fish.
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY ${DIR})
foreach(pair "bash|torsvit.bash" "zsh|_torsvit" "fish|torsvit.fish")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 shell)
  list(GET pair 1 name)
  execute_process(COMMAND ${PROGRAM} completion ${shell} OUTPUT_FILE ${DIR}/${name}.new
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "torsvit completion ${shell} failed (${rc}): ${err}")
  endif()
  file(RENAME ${DIR}/${name}.new ${DIR}/${name})
endforeach()
