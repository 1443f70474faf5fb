# The Win32 package as cpack makes it: a zip with the DLL and its tables
# side by side, the header, the import library and the export contract.
#   cmake -DTREE=<Win32 build tree> -DWORK=<scratch> -DVERSION=<x.y.z> -DCPACK=<cpack>
#         [-DCONSUMER=<consumer sources> -DTOOLCHAIN=<toolchain file>
#          -DEMULATOR=<runner|args|...>] -P check_zip.cmake
# Leaves the unpacked copy in <scratch>/unzipped/torsvit-<x.y.z>-win32.
# With CONSUMER, the small C host is cross-built against the unpacked copy
# with find_package(torsvit) and, with EMULATOR (its words joined by |),
# run from an empty folder with the package's bin/ on its PATH.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CPACK} -G ZIP -B ${WORK}/packages --config ${TREE}/CPackConfig.cmake
                WORKING_DIRECTORY ${TREE} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed (${rc}):\n${out}\n${err}")
endif()
set(zip ${WORK}/packages/torsvit-${VERSION}-win32.zip)
if(NOT EXISTS ${zip})
  file(GLOB made ${WORK}/packages/*.zip)
  message(FATAL_ERROR "no ${zip}; cpack made: ${made}")
endif()

file(MAKE_DIRECTORY ${WORK}/unzipped)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${WORK}/unzipped
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the zip does not unpack (${rc})")
endif()
set(top ${WORK}/unzipped/torsvit-${VERSION}-win32)

# The DLL's folder holds the DLL and its tables, nothing else: a host copies
# that folder beside itself.
file(GLOB bin RELATIVE ${top}/bin ${top}/bin/*)
list(SORT bin)
set(expected_bin spces000.DBF spces001.DBF spces002.DBF spces003.DBF spces004.DBF torsvit.dll
                 torsvitctx.dll)
if(NOT bin STREQUAL expected_bin)
  message(FATAL_ERROR "bin/ holds '${bin}', not '${expected_bin}'")
endif()
foreach(file include/torsvit/torsvit.h include/torsvit/context.h include/torsvit/version.h
             lib/libtorsvit.dll.a lib/torsvit.def lib/libtorsvitctx.dll.a lib/torsvitctx.def
             lib/cmake/torsvit/torsvitConfig.cmake lib/pkgconfig/torsvit.pc
             lib/pkgconfig/torsvitctx.pc share/torsvit/python/torsvit/__init__.py
             share/torsvit/pascal/torsvit.pas)
  if(NOT EXISTS ${top}/${file})
    message(FATAL_ERROR "${file} is missing from the zip")
  endif()
endforeach()
message(STATUS "${zip}: bin/ ${bin}")

if(NOT CONSUMER)
  return()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK}/consumer -G Ninja
                        -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=Release
                        -DCMAKE_PREFIX_PATH=${top} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/consumer
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the consumer does not build against the zip (${rc}):\n${out}\n${err}")
endif()
if(NOT EMULATOR)
  return()
endif()
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(MAKE_DIRECTORY ${WORK}/empty-folder)
foreach(program consumer ctx_consumer)
  file(COPY ${WORK}/consumer/${program}.exe DESTINATION ${WORK}/empty-folder)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPATH=${top}/bin ${emulator}
                          ${WORK}/empty-folder/${program}.exe
                  WORKING_DIRECTORY ${WORK}/empty-folder RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  message(STATUS "${program} against the zip:\n${out}${err}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${program} built against the zip failed (${rc})")
  endif()
endforeach()
