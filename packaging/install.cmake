# Installing and packaging: the library with its tables, the header, the
# command, a CMake package, a pkg-config file, the bindings; cpack makes a
# Debian package of a native tree and a zip of a Win32 tree.
#
# The library looks for its tables in the folder of its own file (symbolic
# links resolved), so the tables must lie beside the real library file:
#
#   Linux  <libdir>/torsvit/libtorsvit.so.1.0.0   the library itself
#          <libdir>/torsvit/libtorsvit.so.1, .so  its usual links
#          <libdir>/torsvit/libtorsvitctx.so.1.0.0 the context library, beside
#                                                 the same tables
#          <libdir>/torsvit/spces000..004.DBF     the default tables
#          <libdir>/libtorsvit.so.1, .so          links into torsvit/, so
#          <libdir>/libtorsvitctx.so.1, .so       the loader, -ltorsvit and
#                                                 -ltorsvitctx find them
#                                                 without a path
#          <bindir>/torsvit                       the command
#   Win32  bin/torsvit.dll and bin/torsvitctx.dll with the tables beside
#          them, lib/libtorsvit.dll.a and lib/libtorsvitctx.dll.a (import
#          libraries), lib/torsvit.def and lib/torsvitctx.def (export
#          contracts)
#
# Both: include/torsvit/{torsvit,context,version}.h, <libdir>/cmake/torsvit
# (find_package), <libdir>/pkgconfig/torsvit.pc and torsvitctx.pc,
# share/torsvit/python/torsvit (the Python package), share/torsvit/pascal.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

if(WIN32)
  set(TORSVIT_INSTALL_TABLEDIR ${CMAKE_INSTALL_BINDIR})
  # The version resource: what Explorer's properties page and installers
  # show of the DLL. A resource adds no export.
  enable_language(RC)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/version.rc
                 @ONLY)
  target_sources(torsvit PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/version.rc)
else()
  # The DLL carries its version in its resource; on Linux the file name and
  # the SONAME carry it.
  set_target_properties(torsvit PROPERTIES VERSION ${PROJECT_VERSION}
                                           SOVERSION ${PROJECT_VERSION_MAJOR})
  set(TORSVIT_INSTALL_TABLEDIR ${CMAKE_INSTALL_LIBDIR}/torsvit)
endif()
set(TORSVIT_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/torsvit)
set(TORSVIT_INSTALL_SHAREDIR ${CMAKE_INSTALL_DATADIR}/torsvit)

install(TARGETS torsvit torsvit_context EXPORT torsvitTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
        LIBRARY DESTINATION ${TORSVIT_INSTALL_TABLEDIR} COMPONENT runtime
                NAMELINK_COMPONENT development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/torsvit/torsvit.h
              ${PROJECT_SOURCE_DIR}/include/torsvit/context.h
              ${TORSVIT_GENERATED_INCLUDE}/torsvit/version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/torsvit COMPONENT development)

file(GLOB torsvit_shipped_tables CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/tables/*.DBF)
install(FILES ${torsvit_shipped_tables} DESTINATION ${TORSVIT_INSTALL_TABLEDIR}
        COMPONENT runtime)

if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/src/boundary/torsvit.def
                ${PROJECT_SOURCE_DIR}/src/api/torsvitctx.def
          DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
else()
  # The links in <libdir> point into torsvit/ by a relative path, so an
  # installed tree still works when it is moved or unpacked elsewhere.
  set(linkdir ${CMAKE_CURRENT_BINARY_DIR}/torsvit_links)
  file(MAKE_DIRECTORY ${linkdir})
  foreach(lib torsvit torsvitctx)
    set(soname lib${lib}.so.${PROJECT_VERSION_MAJOR})
    file(CREATE_LINK torsvit/${soname} ${linkdir}/${soname} SYMBOLIC)
    file(CREATE_LINK ${soname} ${linkdir}/lib${lib}.so SYMBOLIC)
    install(FILES ${linkdir}/${soname} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)
    install(FILES ${linkdir}/lib${lib}.so DESTINATION ${CMAKE_INSTALL_LIBDIR}
            COMPONENT development)
  endforeach()
endif()

# The command, when this tree builds it (cli/).
if(TARGET torsvit_cli)
  install(TARGETS torsvit_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
endif()

# find_package(torsvit) gives torsvit::torsvit.
install(EXPORT torsvitTargets NAMESPACE torsvit:: DESTINATION ${TORSVIT_INSTALL_CMAKEDIR}
        COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/torsvitConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/torsvitConfig.cmake
                              INSTALL_DESTINATION ${TORSVIT_INSTALL_CMAKEDIR}
                              PATH_VARS TORSVIT_INSTALL_TABLEDIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/torsvitConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/torsvitConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/torsvitConfigVersion.cmake
        DESTINATION ${TORSVIT_INSTALL_CMAKEDIR} COMPONENT development)

# pkg-config: the prefix is found from the .pc file's own place, so the
# file stays right under `cmake --install --prefix` and in a moved tree.
set(pc_up "")
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(TORSVIT_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(TORSVIT_PC_LIBDIR ${CMAKE_INSTALL_LIBDIR})
else()
  file(RELATIVE_PATH pc_up /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  set(TORSVIT_PC_PREFIX "\${pcfiledir}/${pc_up}")
  set(TORSVIT_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/torsvit.pc.in ${CMAKE_CURRENT_BINARY_DIR}/torsvit.pc
               @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/torsvitctx.pc.in
               ${CMAKE_CURRENT_BINARY_DIR}/torsvitctx.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/torsvit.pc ${CMAKE_CURRENT_BINARY_DIR}/torsvitctx.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# The bindings travel as sources: a host copies or points at them. The
# installed Python package is told where the context library lies from its
# own folder (_location.py), so that it finds the library of its own copy,
# moved or not. (pip install bindings/python makes a package that carries
# the library itself.)
file(RELATIVE_PATH py_to_lib /prefix/${TORSVIT_INSTALL_SHAREDIR}/python/torsvit
     /prefix/${TORSVIT_INSTALL_TABLEDIR})
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/python/_location.py
     CONTENT "# Written by cmake --install: the native library's folder from here.\nLIBRARY_FROM_PACKAGE = \"${py_to_lib}\"\n")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/bindings/python/torsvit
        DESTINATION ${TORSVIT_INSTALL_SHAREDIR}/python COMPONENT development
        FILES_MATCHING PATTERN "*.py" PATTERN "py.typed" PATTERN "__pycache__" EXCLUDE
        PATTERN "_native" EXCLUDE)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/python/_location.py
        DESTINATION ${TORSVIT_INSTALL_SHAREDIR}/python/torsvit COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/bindings/pascal/torsvit.pas
        DESTINATION ${TORSVIT_INSTALL_SHAREDIR}/pascal COMPONENT development)

# ---- cpack ---------------------------------------------------------------
set(CPACK_PACKAGE_NAME torsvit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Calculation library for cylindrical helical torsion springs of round wire")
set(CPACK_PACKAGE_VENDOR "torsvit developers")
set(CPACK_PACKAGE_CONTACT "torsvit developers <torsvit@localhost>")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES OFF)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
  set(CPACK_PACKAGE_FILE_NAME torsvit-${PROJECT_VERSION}-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  # The body only: cpack puts the summary above it as the synopsis line.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Design, verification and user calculations of torsion springs wound\nfrom round wire, with the default wire and strength tables, the C\nheader, CMake and pkg-config files and the torsvit command.")
  # Depends from the libraries the binaries link; shlibs and the ldconfig
  # trigger for the library.
  find_program(TORSVIT_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(TORSVIT_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
endif()
include(CPack)
