# SPDX-License-Identifier: MIT
# Installing and packaging: the libraries with their tables, the headers,
# the command and its manual, a CMake package, a pkg-config file, the
# bindings; cpack makes the Windows kit (a zip) of a Win32 tree. The Debian
# packages come from debian/ (debhelper), which installs with these rules.
#
# Two layouts on Linux. A plain `cmake --install` is relocatable: the
# libraries look for their tables in the folder of their own file
# (symbolic links resolved), so each table is reachable there:
#
#   <libdir>/torsvit/libtorsvit.so.1.2.0    the classic library
#   <libdir>/torsvit/libtorsvitctx.so.1.2.0 the context library, when built
#   <libdir>/torsvit/spces000..004.DBF      links to the tables in
#                                           <datadir>/torsvit/tables
#   <libdir>/lib*.so.1, .so                 links into torsvit/, so the
#                                           loader and -ltorsvit find the
#                                           libraries without a path
#
# A system build (TORSVIT_TABLES_DIR, the Debian packages) has the tables'
# folder compiled in: the libraries lie in <libdir> itself, the loader's
# own folder, with no link to them and none to the tables, which lie in
# TORSVIT_TABLES_DIR alone (<datadir>/torsvit/tables).
#
# Both: <bindir>/torsvit the command, <mandir>/man1/torsvit.1 and
# man3/torsvit.3 with the context library's torsvit_*.3, <datadir>/torsvit/schema/*.schema.json the JSON outputs'
# schemas, and the completions in <datadir>/bash-completion/completions/torsvit,
# zsh/vendor-completions/_torsvit and fish/vendor_completions.d/torsvit.fish.
#
#   Win32  bin/torsvit.dll and bin/torsvit.exe with the tables beside them,
#          lib/torsvit.def (export contract), lib/libtorsvit.dll.a (mingw
#          import library), lib/torsvit.lib (Microsoft linker import
#          library), README.txt and LICENSE at the top
#
# The tables are data for every architecture alike, so they live under
# <datadir>: an i386 and an amd64 copy of the library installed side by
# side share one set of tables, and the tables are where the file-system
# hierarchy puts such data.
#
# Components: runtime (libraries, tables), development (headers, links,
# CMake package, pkg-config, bindings, torsvit(3)), cli (the command,
# torsvit(1)).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(torsvit_shipped_libraries torsvit)
if(TARGET torsvit_context)
  list(APPEND torsvit_shipped_libraries torsvit_context)
endif()
set(torsvit_headers ${PROJECT_SOURCE_DIR}/include/torsvit/torsvit.h
                    ${TORSVIT_GENERATED_INCLUDE}/torsvit/version.h)
if(EXISTS ${PROJECT_SOURCE_DIR}/include/torsvit/context.h AND TARGET torsvit_context)
  list(APPEND torsvit_headers ${PROJECT_SOURCE_DIR}/include/torsvit/context.h)
endif()
# Each library's export contract, the .def file of its DLL.
set(torsvit_def_torsvit ${PROJECT_SOURCE_DIR}/src/boundary/torsvit.def)
set(torsvit_def_torsvit_context ${PROJECT_SOURCE_DIR}/src/api/torsvitctx.def)

if(WIN32)
  set(TORSVIT_INSTALL_TABLEDIR ${CMAKE_INSTALL_BINDIR})
  # The version resource: what Explorer's properties page and installers
  # show of the DLL. A resource adds no export.
  enable_language(RC)
  foreach(lib ${torsvit_shipped_libraries})
    get_target_property(TORSVIT_RC_NAME ${lib} OUTPUT_NAME)
    if(NOT TORSVIT_RC_NAME)
      set(TORSVIT_RC_NAME ${lib})
    endif()
    set(TORSVIT_RC_DESCRIPTION "${PROJECT_DESCRIPTION}")
    if(NOT lib STREQUAL "torsvit")
      set(TORSVIT_RC_DESCRIPTION "${PROJECT_DESCRIPTION}, context interface")
    endif()
    set(TORSVIT_RC_FILETYPE VFT_DLL)
    set(TORSVIT_RC_FILE ${TORSVIT_RC_NAME}.dll)
    set(TORSVIT_RC_MANIFEST "")
    configure_file(${CMAKE_CURRENT_LIST_DIR}/version.rc.in
                   ${CMAKE_CURRENT_BINARY_DIR}/${TORSVIT_RC_NAME}.rc @ONLY)
    target_sources(${lib} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${TORSVIT_RC_NAME}.rc)
  endforeach()
  # The command's: its version, and the manifest that makes UTF-8 its ANSI
  # code page (cli/torsvit.exe.manifest).
  if(TARGET torsvit_cli)
    set(TORSVIT_RC_NAME torsvit)
    set(TORSVIT_RC_DESCRIPTION "${PROJECT_DESCRIPTION}, the torsvit command")
    set(TORSVIT_RC_FILETYPE VFT_APP)
    set(TORSVIT_RC_FILE torsvit.exe)
    # Resource type 24 is the manifest, 1 the process's own.
    set(TORSVIT_RC_MANIFEST "1 24 \"${PROJECT_SOURCE_DIR}/cli/torsvit.exe.manifest\"")
    configure_file(${CMAKE_CURRENT_LIST_DIR}/version.rc.in
                   ${CMAKE_CURRENT_BINARY_DIR}/torsvit_cli.rc @ONLY)
    target_sources(torsvit_cli PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/torsvit_cli.rc)
    set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/torsvit_cli.rc APPEND PROPERTY
                 OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/cli/torsvit.exe.manifest)
  endif()
else()
  # The DLL carries its version in its resource; on Linux the file name and
  # the SONAME carry it.
  foreach(lib ${torsvit_shipped_libraries})
    set_target_properties(${lib} PROPERTIES VERSION ${PROJECT_VERSION}
                                            SOVERSION ${PROJECT_VERSION_MAJOR})
  endforeach()
  if(TORSVIT_TABLES_DIR)
    set(TORSVIT_INSTALL_TABLEDIR ${TORSVIT_TABLES_DIR})
  else()
    set(TORSVIT_INSTALL_TABLEDIR ${CMAKE_INSTALL_LIBDIR}/torsvit)
  endif()
endif()
# Where the shared libraries' files go.
if(WIN32 OR TORSVIT_TABLES_DIR)
  set(torsvit_sodir ${CMAKE_INSTALL_LIBDIR})
else()
  set(torsvit_sodir ${CMAKE_INSTALL_LIBDIR}/torsvit)
endif()
set(TORSVIT_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/torsvit)
set(TORSVIT_INSTALL_SHAREDIR ${CMAKE_INSTALL_DATADIR}/torsvit)

# A shared library is mapped, never executed: Debian wants it 0644.
set(lib_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(TARGETS ${torsvit_shipped_libraries} EXPORT torsvitTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
        LIBRARY DESTINATION ${torsvit_sodir} COMPONENT runtime
                PERMISSIONS ${lib_permissions} NAMELINK_COMPONENT development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${torsvit_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/torsvit
        COMPONENT development)

file(GLOB torsvit_shipped_tables CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/tables/*.DBF)
if(WIN32)
  install(FILES ${torsvit_shipped_tables} DESTINATION ${TORSVIT_INSTALL_TABLEDIR}
          COMPONENT runtime)
  foreach(lib ${torsvit_shipped_libraries})
    install(FILES ${torsvit_def_${lib}} DESTINATION ${CMAKE_INSTALL_LIBDIR}
            COMPONENT development)
  endforeach()
elseif(TORSVIT_TABLES_DIR)
  install(FILES ${torsvit_shipped_tables} DESTINATION ${TORSVIT_TABLES_DIR} COMPONENT runtime)
else()
  set(TORSVIT_INSTALL_DATATABLEDIR ${TORSVIT_INSTALL_SHAREDIR}/tables)
  install(FILES ${torsvit_shipped_tables} DESTINATION ${TORSVIT_INSTALL_DATATABLEDIR}
          COMPONENT runtime)
  # Links by relative paths, so an installed tree still works when it is
  # moved or unpacked elsewhere.
  set(linkdir ${CMAKE_CURRENT_BINARY_DIR}/torsvit_links)
  file(REMOVE_RECURSE ${linkdir})
  file(MAKE_DIRECTORY ${linkdir}/tables)
  file(RELATIVE_PATH tables_from_lib /prefix/${TORSVIT_INSTALL_TABLEDIR}
       /prefix/${TORSVIT_INSTALL_DATATABLEDIR})
  foreach(table ${torsvit_shipped_tables})
    get_filename_component(name ${table} NAME)
    file(CREATE_LINK ${tables_from_lib}/${name} ${linkdir}/tables/${name} SYMBOLIC)
    install(FILES ${linkdir}/tables/${name} DESTINATION ${TORSVIT_INSTALL_TABLEDIR}
            COMPONENT runtime)
  endforeach()
  foreach(lib ${torsvit_shipped_libraries})
    get_target_property(name ${lib} OUTPUT_NAME)
    if(NOT name)
      set(name ${lib})
    endif()
    set(soname lib${name}.so.${PROJECT_VERSION_MAJOR})
    file(CREATE_LINK torsvit/${soname} ${linkdir}/${soname} SYMBOLIC)
    file(CREATE_LINK ${soname} ${linkdir}/lib${name}.so SYMBOLIC)
    install(FILES ${linkdir}/${soname} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)
    install(FILES ${linkdir}/lib${name}.so DESTINATION ${CMAKE_INSTALL_LIBDIR}
            COMPONENT development)
  endforeach()
endif()

# The command, when this tree builds it (cli/).
if(TARGET torsvit_cli)
  install(TARGETS torsvit_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
endif()

# The schemas of the command's JSON outputs (schema/), for a reader that
# checks what it takes in.
if(TARGET torsvit_cli)
  file(GLOB torsvit_schemas CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/schema/*.schema.json)
  install(FILES ${torsvit_schemas} DESTINATION ${TORSVIT_INSTALL_SHAREDIR}/schema COMPONENT cli)
endif()

# The completion scripts (cli/completions.cmake), where each shell looks
# for them on Debian.
if(TORSVIT_COMPLETION_DIR)
  install(FILES ${TORSVIT_COMPLETION_DIR}/torsvit.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME torsvit
          COMPONENT cli)
  install(FILES ${TORSVIT_COMPLETION_DIR}/_torsvit
          DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions COMPONENT cli)
  install(FILES ${TORSVIT_COMPLETION_DIR}/torsvit.fish
          DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d COMPONENT cli)
endif()

# The manual pages (man/), where a tree makes them.
if(TARGET torsvit_man AND NOT WIN32)
  install(FILES ${TORSVIT_MAN_DIR}/torsvit.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT cli)
  install(FILES ${TORSVIT_MAN_DIR}/torsvit.3.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man3
          COMPONENT development)
  # The context library's pages and the links of the functions they
  # group (installed as links).
  list(TRANSFORM TORSVIT_MAN_CONTEXT_PAGES PREPEND ${TORSVIT_MAN_DIR}/ OUTPUT_VARIABLE ctx_pages)
  list(TRANSFORM ctx_pages APPEND .3.gz)
  install(FILES ${ctx_pages} ${TORSVIT_MAN_CONTEXT_LINKS}
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT development)
endif()

# find_package(torsvit) gives torsvit::torsvit (and torsvit::torsvit_context).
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

# pkg-config. Linux: plain absolute paths of the prefix the files are
# installed to (written at install time, so `cmake --install --prefix` is
# honoured), so that pkg-config recognises /usr/include and the system
# library folder and drops them; a moved tree is found with
# `pkg-config --define-prefix`. Win32: the kit is unpacked anywhere, so its
# prefix is found from the .pc file's own place.
set(pc_files torsvit)
if(TARGET torsvit_context)
  list(APPEND pc_files torsvitctx)
endif()
# The tables' folder: under the prefix, or the one a system build fixed.
if(IS_ABSOLUTE "${TORSVIT_INSTALL_TABLEDIR}")
  set(TORSVIT_PC_TABLEDIR ${TORSVIT_INSTALL_TABLEDIR})
else()
  set(TORSVIT_PC_TABLEDIR "\${prefix}/${TORSVIT_INSTALL_TABLEDIR}")
endif()
foreach(pc_name ${pc_files})
  set(TORSVIT_PC_NAME ${pc_name})
  set(pc_template ${CMAKE_CURRENT_LIST_DIR}/${pc_name}.pc.in)
  if(NOT EXISTS ${pc_template})
    set(pc_template ${CMAKE_CURRENT_LIST_DIR}/torsvit.pc.in)
  endif()
  if(WIN32)
    file(RELATIVE_PATH pc_up /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
    string(REGEX REPLACE "/$" "" pc_up "${pc_up}")
    set(TORSVIT_PC_PREFIX "\${pcfiledir}/${pc_up}")
    configure_file(${pc_template} ${CMAKE_CURRENT_BINARY_DIR}/pc/${pc_name}.pc @ONLY)
  else()
    set(TORSVIT_PC_PREFIX "%PREFIX%")
    configure_file(${pc_template} ${CMAKE_CURRENT_BINARY_DIR}/${pc_name}.pc.in @ONLY)
    install(CODE "
      file(READ \"${CMAKE_CURRENT_BINARY_DIR}/${pc_name}.pc.in\" pc)
      string(REPLACE \"%PREFIX%\" \"\${CMAKE_INSTALL_PREFIX}\" pc \"\${pc}\")
      file(WRITE \"${CMAKE_CURRENT_BINARY_DIR}/pc/${pc_name}.pc\" \"\${pc}\")
      " COMPONENT development)
  endif()
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pc/${pc_name}.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
endforeach()

# The bindings travel as sources: a host copies or points at them. The
# installed Python package is told where the context library lies from its
# own folder (_location.py), so that it finds the library of its own copy,
# moved or not. (pip install bindings/python makes a package that carries
# the library itself; the Debian package python3-torsvit is built from
# bindings/python by pybuild and loads the library through the loader, so
# a system build leaves this copy out with TORSVIT_INSTALL_PYTHON.)
option(TORSVIT_INSTALL_PYTHON "Install a copy of the Python package with the bindings" ON)
set(py_dest ${TORSVIT_INSTALL_SHAREDIR}/python)
if(TORSVIT_INSTALL_PYTHON AND EXISTS ${PROJECT_SOURCE_DIR}/bindings/python/torsvit/__init__.py)
  file(RELATIVE_PATH py_to_lib /prefix/${py_dest}/torsvit /prefix/${torsvit_sodir})
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/python/_location.py
       CONTENT "# Written by cmake --install: the native library's folder from here.\nLIBRARY_FROM_PACKAGE = \"${py_to_lib}\"\n")
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/bindings/python/torsvit
          DESTINATION ${py_dest} COMPONENT development
          FILES_MATCHING PATTERN "*.py" PATTERN "py.typed" PATTERN "__pycache__" EXCLUDE
          PATTERN "_native" EXCLUDE)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/python/_location.py
          DESTINATION ${py_dest}/torsvit COMPONENT development)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/bindings/pascal/torsvit.pas
        DESTINATION ${TORSVIT_INSTALL_SHAREDIR}/pascal COMPONENT development)

# The Windows kit is cpack's zip; a native tree has no cpack packages (the
# Debian ones come from debian/).
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/win32-kit.cmake)
  include(CPack)
endif()
