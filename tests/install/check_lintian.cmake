# SPDX-License-Identifier: MIT
# lintian on the source package and on every binary and debug package:
#   cmake -DLINTIAN=<lintian> -DPACKAGES=<file.dsc;file.changes> -P check_lintian.cmake
# Fails on any error or warning, and on any hardening tag (lintian shows
# those as information only, but a package built without the hardening
# flags is a fault of the build). Prints every tag down to the pedantic
# ones, with the overridden ones (an override needs a reason beside it in
# debian/<package>.lintian-overrides).
cmake_minimum_required(VERSION 3.25)
foreach(file ${PACKAGES})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "no ${file}")
  endif()
endforeach()
execute_process(COMMAND ${LINTIAN} --pedantic --info --display-info --show-overrides
                        --tag-display-limit 0 ${PACKAGES}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "lintian --pedantic on ${PACKAGES} (${rc}):\n${out}${err}")
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*|(^|\n)[A-Z]: [^\n]*hardening-[^\n]*" faults "${out}")
if(faults OR NOT rc EQUAL 0)
  message(FATAL_ERROR "lintian does not accept the packages (${rc}):\n${faults}\n${err}")
endif()
string(REGEX MATCHALL "(^|\n)O: [^\n]*" overridden "${out}")
list(LENGTH overridden count)
message(STATUS "lintian: no error, no warning; ${count} tags overridden")
