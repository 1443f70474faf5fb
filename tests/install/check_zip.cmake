# The Win32 package as cpack makes it: a zip with the DLL and its tables
# side by side, the header, the import library and the export contract.
#   cmake -DTREE=<Win32 build tree> -DWORK=<scratch> -DVERSION=<x.y.z> -DCPACK=<cpack>
#         -P check_zip.cmake
# Leaves the unpacked copy in <scratch>/unzipped/torsvit-<x.y.z>-win32.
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
set(expected_bin spces000.DBF spces001.DBF spces002.DBF spces003.DBF spces004.DBF torsvit.dll)
if(NOT bin STREQUAL expected_bin)
  message(FATAL_ERROR "bin/ holds '${bin}', not '${expected_bin}'")
endif()
foreach(file include/torsvit/torsvit.h lib/libtorsvit.dll.a lib/torsvit.def
             lib/cmake/torsvit/torsvitConfig.cmake lib/pkgconfig/torsvit.pc
             share/torsvit/python/torsvit.py share/torsvit/pascal/torsvit.pas)
  if(NOT EXISTS ${top}/${file})
    message(FATAL_ERROR "${file} is missing from the zip")
  endif()
endforeach()
message(STATUS "${zip}: bin/ ${bin}")
