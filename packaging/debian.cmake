# SPDX-License-Identifier: MIT
# The Debian packages, one per install component, from one cpack run:
#   libtorsvit1     the libraries and their tables
#   libtorsvit-dev  headers, links, CMake package, pkg-config, bindings, torsvit(3)
#   torsvit         the command and torsvit(1)
#   python3-torsvit the Python package (with TORSVIT_DEBIAN_PYTHON)
# and the debug symbols of each beside it (-dbgsym .ddeb). Made from a
# Release tree configured for /usr (the "package" preset), so that the
# library folder is the multiarch one; scripts/test.sh runs lintian on them.
set(TORSVIT_MAINTAINER "the torsvit authors <maintainers@torsvit.org>"
    CACHE STRING "Maintainer field of the Debian packages")

set(deb_runtime libtorsvit${PROJECT_VERSION_MAJOR})
set(deb_development libtorsvit-dev)
set(deb_cli torsvit)
set(deb_python python3-torsvit)
set(deb_components runtime development cli)
if(TORSVIT_DEBIAN_PYTHON AND EXISTS ${PROJECT_SOURCE_DIR}/bindings/python/torsvit/__init__.py)
  list(APPEND deb_components python)
endif()
set(deb_work ${CMAKE_CURRENT_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${deb_work})

# Each package carries the licence and the Debian changelog in its own
# documentation folder, compressed without a time stamp so that two
# builds give the same bytes.
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${deb_work}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${deb_work}/changelog @ONLY)
find_program(TORSVIT_GZIP gzip REQUIRED)
execute_process(COMMAND ${TORSVIT_GZIP} -9nkf ${deb_work}/changelog RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip of the Debian changelog failed (${rc})")
endif()
foreach(component ${deb_components})
  install(FILES ${deb_work}/copyright ${deb_work}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${deb_${component}} COMPONENT ${component})
  # lintian overrides, each with the reason beside it.
  set(overrides ${CMAKE_CURRENT_LIST_DIR}/debian/${deb_${component}}.lintian-overrides)
  if(EXISTS ${overrides})
    install(FILES ${overrides} DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
            RENAME ${deb_${component}} COMPONENT ${component})
  endif()
endforeach()

# shlibs: a program built against 1.0.0 runs with any later 1.x. symbols:
# each export with the version it first appeared in, from the .def export
# contract of the library's DLL, so the two lists cannot drift apart.
set(shlibs "")
set(symbols "")
foreach(lib ${torsvit_shipped_libraries})
  get_target_property(name ${lib} OUTPUT_NAME)
  if(NOT name)
    set(name ${lib})
  endif()
  string(APPEND shlibs "lib${name} ${PROJECT_VERSION_MAJOR} ${deb_runtime} (>= 1.0.0)\n")
  string(APPEND symbols "lib${name}.so.${PROJECT_VERSION_MAJOR} ${deb_runtime} #MINVER#\n"
                         "* Build-Depends-Package: ${deb_development}\n")
  file(STRINGS ${torsvit_def_${lib}} exports REGEX "^[ \t]+[A-Za-z_][A-Za-z0-9_]*")
  # The classic exports are all of 1.0.0; a library added later gets the
  # version it is first released with.
  if(lib STREQUAL "torsvit")
    set(since 1.0.0)
  else()
    set(since ${PROJECT_VERSION})
  endif()
  foreach(line ${exports})
    string(REGEX MATCH "[A-Za-z_][A-Za-z0-9_]*" symbol "${line}")
    string(APPEND symbols " ${symbol}@Base ${since}\n")
  endforeach()
endforeach()
file(WRITE ${deb_work}/shlibs "${shlibs}")
file(WRITE ${deb_work}/symbols "${symbols}")
# No ldconfig, neither a maintainer script nor a trigger: the links in the
# multiarch folder lie in the loader's own search path, and ldconfig has no
# real library file there to make a link for.

set(CPACK_PACKAGE_NAME torsvit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the torsvit authors")
set(CPACK_PACKAGE_CONTACT "${TORSVIT_MAINTAINER}")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
# Each package's description below starts with its own synopsis line; cpack
# would put one summary for all above it unless the summary is its default.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_NAME} built using CMake")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${deb_components})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TORSVIT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Stripped binaries, the debug information in a -dbgsym package each.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
find_program(TORSVIT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TORSVIT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# The library and its development files can be installed for several
# architectures at once (every file of theirs outside the multiarch folder
# is the same for all); the command serves every architecture.
set(CPACK_TORSVIT_MULTIARCH "${deb_runtime}=same" "${deb_development}=same" "${deb_cli}=foreign")
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb-fixup.cmake)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${deb_runtime})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${deb_work}/shlibs ${deb_work}/symbols)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "calculation library for helical torsion springs of round wire
The classic torsvit library: design of torsion springs wound from round
wire up the catalogue of standard wire diameters, verification of a given
spring, completion of a spring from what the designer fixed, and the
43-line parameter file of a spring. The default wire catalogue and tensile
strength tables come with it.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${deb_development})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${deb_runtime} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "development files of the torsion spring calculation library
The C header with the records, the functions and their result codes, the
links to build against the torsvit library, a CMake package, a pkg-config
file, the manual page torsvit(3) and the Python and Pascal bindings.")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME ${deb_cli})
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION science)
# The command reads the tables that the library package ships.
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "${deb_runtime} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_CLI_DESCRIPTION
    "torsion spring calculations from the shell
The torsvit command designs, verifies and completes helical torsion springs
of round wire on the shipped material tables or on tables of one's own,
writes their parameter files, lists the tables, runs batches of tasks and
writes HTML reports; results as tables, JSON or CSV.")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME ${deb_python})
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
# It names the library's multiarch folder, so it is built for one
# architecture; it loads the context library of libtorsvit1.
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3:any, ${deb_runtime} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION
    "Python package for torsion spring calculations
The torsvit Python package on the context library of libtorsvit1: design,
verification and completion of helical torsion springs of round wire,
with results as dataclasses, this search's candidates only, and warnings
as data on the result.")
