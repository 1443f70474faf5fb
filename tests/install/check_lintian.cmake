# SPDX-License-Identifier: MIT
# lintian on every package and debug package in PACKAGES:
#   cmake -DLINTIAN=<lintian> -DPACKAGES=<folder> -P check_lintian.cmake
# Fails on any error or warning, and on any hardening tag (lintian shows
# those as information only, but a package built without the hardening
# flags is a fault of the build). An override needs a reason beside it in
# packaging/debian/<package>.lintian-overrides.
cmake_minimum_required(VERSION 3.25)
file(GLOB packages ${PACKAGES}/*.deb ${PACKAGES}/*.ddeb)
if(NOT packages)
  message(FATAL_ERROR "no packages in ${PACKAGES}")
endif()
execute_process(COMMAND ${LINTIAN} --info --display-info --show-overrides --tag-display-limit 0
                        ${packages}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "lintian on ${packages} (${rc}):\n${out}${err}")
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*|(^|\n)[A-Z]: [^\n]*hardening-[^\n]*" faults "${out}")
if(faults OR NOT rc EQUAL 0)
  message(FATAL_ERROR "lintian does not accept the packages (${rc}):\n${faults}\n${err}")
endif()
string(REGEX MATCHALL "(^|\n)O: [^\n]*" overridden "${out}")
list(LENGTH overridden count)
message(STATUS "lintian: no error, no warning; ${count} tags overridden")
