# SPDX-License-Identifier: MIT
# The Win32 package as cpack makes it: a zip with the DLL and its tables
# side by side, the header, the import library and the export contract.
#   cmake -DTREE=<Win32 build tree> -DWORK=<scratch> -DVERSION=<x.y.z> -DCPACK=<cpack>
#         -DOBJDUMP=<objdump> -DNM=<nm> -DEXPECTED_BIN=<programs and DLLs of bin/>
#         -DEXAMPLE=<task file> [-DCLANG=<clang> -DLLD_LINK=<lld-link> -DMSVC_HOST=<msvc_host.c>]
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
string(REPLACE "|" ";" EXPECTED_BIN "${EXPECTED_BIN}")
set(expected_bin spces000.DBF spces001.DBF spces002.DBF spces003.DBF spces004.DBF ${EXPECTED_BIN})
list(SORT expected_bin)
if(NOT bin STREQUAL expected_bin)
  message(FATAL_ERROR "bin/ holds '${bin}', not '${expected_bin}'")
endif()
foreach(file README.txt LICENSE include/torsvit/torsvit.h include/torsvit/context.h
             include/torsvit/version.h lib/libtorsvit.dll.a lib/torsvit.def lib/torsvit.lib
             lib/libtorsvitctx.dll.a lib/torsvitctx.def lib/torsvitctx.lib
             lib/pkgconfig/torsvitctx.pc share/torsvit/python/torsvit/__init__.py
             lib/cmake/torsvit/torsvitConfig.cmake lib/pkgconfig/torsvit.pc
             share/torsvit/pascal/torsvit.pas)
  if(NOT EXISTS ${top}/${file})
    message(FATAL_ERROR "${file} is missing from the zip")
  endif()
endforeach()
message(STATUS "${zip}: bin/ ${bin}")

# Stripped: no debug sections, no symbol table in any program or DLL.
foreach(binary ${bin})
  if(NOT binary MATCHES "\\.(dll|exe)$")
    continue()
  endif()
  execute_process(COMMAND ${OBJDUMP} -h ${top}/bin/${binary} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0 OR out MATCHES "\\.debug_")
    message(FATAL_ERROR "bin/${binary} is not stripped (${rc}):\n${out}")
  endif()
endforeach()
# The Microsoft linker's import library: each stdcall function under the
# decorated name an MSVC caller asks for, importing the DLL's plain name.
execute_process(COMMAND ${NM} ${top}/lib/torsvit.lib RESULT_VARIABLE rc OUTPUT_VARIABLE out)
foreach(symbol __imp__ECTQNUSER@1492 __imp__ECTQNVERIFY@1488 __imp__ECTQNPROJEKT@1492
               __imp__ECTQNPSAVETMP@1112 __imp__ECTQNPSAVEUSE@1116)
  if(NOT out MATCHES " ${symbol}\n")
    message(FATAL_ERROR "lib/torsvit.lib lacks ${symbol} (${rc}):\n${out}")
  endif()
endforeach()
# The import libraries name no build folder: dlltool makes member and
# symbol names of the path it writes to, its characters other than letters
# and digits turned into "_".
get_filename_component(tree_real ${TREE} REALPATH)
string(REGEX REPLACE "[^A-Za-z0-9]" "_" tree_mangled "${tree_real}")
file(GLOB implibs ${top}/lib/*.dll.a ${top}/lib/*.lib)
foreach(implib ${implibs})
  file(STRINGS ${implib} texts)
  foreach(text ${texts})
    string(FIND "${text}" "${tree_real}" plain)
    string(FIND "${text}" "${tree_mangled}" mangled)
    if(NOT plain EQUAL -1 OR NOT mangled EQUAL -1)
      message(FATAL_ERROR "${implib} names the build folder: ${text}")
    endif()
  endforeach()
endforeach()
list(LENGTH implibs implib_count)
message(STATUS "${implib_count} import libraries, none naming ${tree_real}")

# README.txt names every program, DLL, header and library of the kit (the
# tables by their pattern spces00?.DBF).
file(READ ${top}/README.txt readme)
file(GLOB shipped RELATIVE ${top} ${top}/bin/*.dll ${top}/bin/*.exe ${top}/include/torsvit/*.h
     ${top}/lib/*.lib ${top}/lib/*.a ${top}/lib/*.def)
foreach(file ${shipped})
  get_filename_component(leaf ${file} NAME)
  string(FIND "${readme}" "${leaf}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "README.txt does not name ${file}")
  endif()
endforeach()

# Line ends for Windows in the two texts (read as bytes: a text read of
# CMake drops the CR).
foreach(text README.txt LICENSE)
  file(READ ${top}/${text} content HEX)
  string(REGEX REPLACE "(..)" "\\1 " bytes "${content}")
  string(REPLACE "0d 0a " "" without_crlf "${bytes}")
  if(bytes STREQUAL without_crlf OR without_crlf MATCHES "(^| )0a ")
    message(FATAL_ERROR "${text} has lines that do not end in CR LF")
  endif()
endforeach()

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

# A host of the Microsoft toolchain's kind (LLVM's clang for the MSVC ABI
# and its MSVC-compatible linker, with /SAFESEH) links against torsvit.lib
# alone and calls the DLL.
if(CLANG AND LLD_LINK)
  set(msvc ${WORK}/msvc)
  file(MAKE_DIRECTORY ${msvc})
  # The import libraries find_package(torsvit) names for such a host.
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${CONSUMER}/../msvc_package -B ${msvc}/package
                          -G Ninja -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_PREFIX_PATH=${top}
                          -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DOUT=${msvc}/implibs.txt
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "find_package(torsvit) fails for an MSVC project (${rc}):\n${out}${err}")
  endif()
  file(STRINGS ${msvc}/implibs.txt implibs)
  if(NOT implibs STREQUAL "${top}/lib/torsvit.lib;${top}/lib/torsvitctx.lib")
    message(FATAL_ERROR "find_package(torsvit) gives an MSVC project '${implibs}', not "
                        "lib/torsvit.lib and lib/torsvitctx.lib")
  endif()
  list(GET implibs 0 msvc_implib)
  message(STATUS "find_package(torsvit) in an MSVC project: ${implibs}")
  execute_process(COMMAND ${CLANG} --target=i686-pc-windows-msvc -ffreestanding -O1 -c
                          ${MSVC_HOST} -I${top}/include -o ${msvc}/host.obj
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0)
    execute_process(COMMAND ${LLD_LINK} /nologo /safeseh /entry:start /subsystem:console
                            /nodefaultlib /out:${msvc}/host.exe ${msvc}/host.obj
                            ${msvc_implib}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "an MSVC-style host does not link with lib/torsvit.lib (${rc}):\n${out}${err}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPATH=${top}/bin ${emulator} ${msvc}/host.exe
                  WORKING_DIRECTORY ${msvc} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the host linked with lib/torsvit.lib failed (${rc}):\n${out}${err}")
  endif()
  message(STATUS "an MSVC-style host linked with /SAFESEH against lib/torsvit.lib verifies a spring")
endif()

# The unpacked command designs the worked example from the kit's tables.
if(EXISTS ${top}/bin/torsvit.exe)
  file(MAKE_DIRECTORY ${WORK}/command-folder)
  execute_process(COMMAND ${emulator} ${top}/bin/torsvit.exe design --task ${EXAMPLE} --library-only --format json
                  WORKING_DIRECTORY ${WORK}/command-folder RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the kit's torsvit.exe design failed (${rc}):\n${out}\n${err}")
  endif()
  string(JSON code GET "${out}" code)
  string(JSON warnings LENGTH "${out}" warnings)
  string(JSON version GET "${out}" version)
  string(JSON wire GET "${out}" rows 0 spring Dpr1)
  message(STATUS "the kit's torsvit.exe: code ${code}, ${warnings} warnings, first wire ${wire}")
  # README.txt names each of the command's commands, as --help lists them.
  execute_process(COMMAND ${emulator} ${top}/bin/torsvit.exe --help
                  WORKING_DIRECTORY ${WORK}/command-folder RESULT_VARIABLE rc OUTPUT_VARIABLE help)
  string(REGEX MATCH "Subcommands:.*" help "${help}")
  string(REGEX MATCHALL "\n  [a-z]+ " commands "${help}")
  if(NOT rc EQUAL 0 OR NOT commands)
    message(FATAL_ERROR "torsvit.exe --help lists no commands (${rc}):\n${help}")
  endif()
  foreach(command ${commands})
    string(STRIP "${command}" command)
    string(FIND "${readme}" "torsvit.exe ${command}" at)
    string(FIND "${readme}" " ${command}," listed)
    string(FIND "${readme}" " ${command} (" last)
    if(at EQUAL -1 AND listed EQUAL -1 AND last EQUAL -1)
      message(FATAL_ERROR "README.txt does not name the command ${command}")
    endif()
  endforeach()
  # Built as a release: --version names the build type.
  execute_process(COMMAND ${emulator} ${top}/bin/torsvit.exe --version
                  WORKING_DIRECTORY ${WORK}/command-folder OUTPUT_VARIABLE version_text)
  message(STATUS "the kit's torsvit.exe --version: ${version_text}")
  if(BUILD_TYPE AND NOT version_text MATCHES "${BUILD_TYPE}")
    message(FATAL_ERROR "the kit's torsvit.exe is no ${BUILD_TYPE} build: ${version_text}")
  endif()
  if(NOT code EQUAL 0 OR NOT warnings EQUAL 0 OR NOT version STREQUAL VERSION OR NOT wire EQUAL 2.5)
    message(FATAL_ERROR "the kit's torsvit.exe design:\n${out}\n${err}")
  endif()
endif()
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
