# SPDX-License-Identifier: MIT
# The Windows kit, one zip from cpack: the stripped DLL(s) with the tables
# and torsvit.exe beside them, their .def files, an import library for the
# mingw linker and one for the Microsoft linker, the headers, the CMake
# package and pkg-config file, README.txt and LICENSE.
#
# The Microsoft linker's import library is written in the short import
# form that lib.exe writes, by LLVM's dlltool: binutils' dlltool writes
# long-form members without the safe-exception-handler mark, which a host
# linked with /SAFESEH (the default of 32-bit projects) refuses. With -k its
# symbols keep the stdcall decoration a caller compiled by MSVC asks for
# (_ECTQNUSER@1492) while they import the plain names the DLL exports.
find_program(TORSVIT_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-16 llvm-dlltool-15
                                        llvm-dlltool-14)
set(msvc_libs)
foreach(lib ${torsvit_shipped_libraries})
  get_target_property(name ${lib} OUTPUT_NAME)
  if(NOT name)
    set(name ${lib})
  endif()
  set(implib ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/${name}.lib)
  if(TORSVIT_LLVM_DLLTOOL)
    set(make_implib ${TORSVIT_LLVM_DLLTOOL} -m i386 -k -d ${torsvit_def_${lib}} -D ${name}.dll
                    -l ${name}.lib)
  else()
    message(WARNING "llvm-dlltool not found (Debian llvm): ${name}.lib is made by binutils' "
                    "dlltool and cannot be linked into a /SAFESEH image")
    set(make_implib ${CMAKE_DLLTOOL} --machine i386 --kill-at -t ${name} -d ${torsvit_def_${lib}}
                    -D ${name}.dll -l ${name}.lib)
  endif()
  # Written from its own folder by its bare name: no build path in it.
  add_custom_command(OUTPUT ${implib} COMMAND ${make_implib} DEPENDS ${torsvit_def_${lib}}
                     WORKING_DIRECTORY ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY} VERBATIM)
  list(APPEND msvc_libs ${implib})
endforeach()
add_custom_target(torsvit_msvc_import_libs ALL DEPENDS ${msvc_libs})
install(FILES ${msvc_libs} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)

# Read on Windows: line ends CR LF.
configure_file(${CMAKE_CURRENT_LIST_DIR}/README.txt.in ${CMAKE_CURRENT_BINARY_DIR}/kit/README.txt
               @ONLY NEWLINE_STYLE WIN32)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_BINARY_DIR}/kit/LICENSE
               NEWLINE_STYLE WIN32)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/kit/README.txt ${CMAKE_CURRENT_BINARY_DIR}/kit/LICENSE
        DESTINATION . COMPONENT runtime)

set(CPACK_PACKAGE_NAME torsvit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the torsvit authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "calculation library for helical torsion springs of round wire")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_GENERATOR ZIP)
set(CPACK_SYSTEM_NAME win32)
set(CPACK_PACKAGE_FILE_NAME torsvit-${PROJECT_VERSION}-win32)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# The shipped kit comes from a release tree (preset win32-package); the
# test trees build with debug information, which no kit carries.
set(CPACK_STRIP_FILES ON)
