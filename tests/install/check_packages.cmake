# SPDX-License-Identifier: MIT
# The Debian packages of a Release tree configured for /usr, as cpack makes
# them, checked the way the archive tools would look at them:
#   cmake -DTREE=<package tree> -DWORK=<scratch> -DCPACK=<cpack> -DVERSION=<x.y.z>
#         -P check_packages.cmake
# Leaves the packages in <scratch>/packages for the install and lintian
# tests. Checks per package: its name, version, section, Multi-Arch,
# maintainer and dependencies; its control files (shlibs (>= 1.0.0), the
# symbols of every export, no ldconfig trigger and no maintainer script);
# the licence and changelog in its documentation folder; and for every ELF
# file: stripped, its debug information in the -dbgsym package, relro and
# bind-now.
cmake_minimum_required(VERSION 3.25)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()
function(expect text pattern what)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${what}: no '${pattern}' in:\n${text}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK} ${WORK}/control ${WORK}/root)
run("cpack" ${CMAKE_COMMAND} -E chdir ${TREE} ${CPACK} -G DEB -B ${WORK}/packages
    --config ${TREE}/CPackConfig.cmake)
run("dpkg --print-architecture" dpkg --print-architecture)
string(STRIP "${run_output}" arch)
file(STRINGS ${TREE}/CMakeCache.txt line REGEX "^CMAKE_INSTALL_LIBDIR:")
string(REGEX REPLACE "^[^=]*=" "" libdir "${line}")
if(NOT libdir MATCHES "^lib/[a-z0-9_]+-linux-gnu[a-z0-9_]*$")
  message(FATAL_ERROR "the package tree's library folder is ${libdir}, not the multiarch one")
endif()

file(GLOB made RELATIVE ${WORK}/packages ${WORK}/packages/*.deb ${WORK}/packages/*.ddeb)
list(SORT made)
set(wanted libtorsvit-dev_${VERSION}_${arch}.deb libtorsvit1-dbgsym_${VERSION}_${arch}.ddeb
           libtorsvit1_${VERSION}_${arch}.deb python3-torsvit_${VERSION}_${arch}.deb
           torsvit-dbgsym_${VERSION}_${arch}.ddeb torsvit_${VERSION}_${arch}.deb)
if(NOT made STREQUAL wanted)
  message(FATAL_ERROR "cpack made '${made}', not '${wanted}'")
endif()

set(fields_libtorsvit1 "Section: libs" "Multi-Arch: same" "Depends: .*libc6")
set(fields_libtorsvit-dev "Section: libdevel" "Multi-Arch: same" "Depends: libtorsvit1 \\(= ${VERSION}\\)")
set(fields_torsvit "Section: science" "Multi-Arch: foreign"
                   "Depends: .*libtorsvit1 \\(= ${VERSION}\\)")
set(files_libtorsvit1 ./usr/${libdir}/torsvit/libtorsvit.so.1.0.0 ./usr/${libdir}/libtorsvit.so.1
                      ./usr/${libdir}/torsvit/libtorsvitctx.so.1.0.0 ./usr/${libdir}/libtorsvitctx.so.1
                      ./usr/${libdir}/torsvit/spces000.DBF ./usr/share/torsvit/tables/spces000.DBF)
set(files_libtorsvit-dev ./usr/include/torsvit/torsvit.h ./usr/include/torsvit/version.h
                         ./usr/${libdir}/libtorsvit.so ./usr/${libdir}/pkgconfig/torsvit.pc
                         ./usr/${libdir}/cmake/torsvit/torsvitConfig.cmake
                         ./usr/share/man/man3/torsvit.3.gz)
set(files_torsvit ./usr/bin/torsvit ./usr/share/man/man1/torsvit.1.gz
                  ./usr/share/torsvit/schema/verify.schema.json
                  ./usr/share/bash-completion/completions/torsvit
                  ./usr/share/zsh/vendor-completions/_torsvit
                  ./usr/share/fish/vendor_completions.d/torsvit.fish)
set(fields_python3-torsvit "Section: python" "Depends: python3:any, libtorsvit1 \\(= ${VERSION}\\)")
set(files_python3-torsvit ./usr/lib/python3/dist-packages/torsvit/__init__.py
                          ./usr/lib/python3/dist-packages/torsvit/_location.py)

foreach(package libtorsvit1 libtorsvit-dev torsvit python3-torsvit)
  set(deb ${WORK}/packages/${package}_${VERSION}_${arch}.deb)
  run("dpkg-deb -f" dpkg-deb -f ${deb})
  set(control "${run_output}")
  foreach(field "Package: ${package}\n" "Version: ${VERSION}\n" "Architecture: ${arch}\n"
                "Maintainer: [^<\n]+ <[^@>]+@[a-z0-9-]+(\\.[a-z0-9-]+)+>" ${fields_${package}})
    expect("${control}" "${field}" "${package}'s control")
  endforeach()
  if(control MATCHES "localhost")
    message(FATAL_ERROR "${package}: a maintainer at localhost")
  endif()

  run("dpkg-deb -e" dpkg-deb -e ${deb} ${WORK}/control/${package})
  foreach(script preinst postinst prerm postrm)
    if(EXISTS ${WORK}/control/${package}/${script})
      message(FATAL_ERROR "${package} has a ${script} script")
    endif()
  endforeach()

  run("dpkg-deb -c" dpkg-deb -c ${deb})
  set(listing "${run_output}")
  foreach(file ${files_${package}} ./usr/share/doc/${package}/copyright
               ./usr/share/doc/${package}/changelog.gz)
    string(REPLACE "." "\\." pattern "${file}")
    expect("${listing}" " ${pattern}( |\n)" "${package}'s files")
  endforeach()
  # The library is mapped, not executed: 0644.
  if(listing MATCHES "-rwx[^\n]*\\.so\\.")
    message(FATAL_ERROR "${package}: a shared library with the executable bit:\n${listing}")
  endif()
  run("dpkg-deb -x" dpkg-deb -x ${deb} ${WORK}/root/${package})
endforeach()

# The runtime package's shlibs, symbols and trigger.
set(control ${WORK}/control/libtorsvit1)
file(READ ${control}/shlibs shlibs)
expect("${shlibs}" "^libtorsvit 1 libtorsvit1 \\(>= 1\\.0\\.0\\)\n" "shlibs")
file(READ ${control}/symbols symbols)
expect("${symbols}" "^libtorsvit\\.so\\.1 libtorsvit1 #MINVER#\n\\* Build-Depends-Package: libtorsvit-dev\n"
       "symbols")
foreach(export ECTQNUSER ECTQNVERIFY ECTQNPROJEKT ECTQNPSAVETMP ECTQNPSAVEUSE)
  expect("${symbols}" "\n ${export}@Base 1\\.0\\.0\n" "symbols")
endforeach()
if(EXISTS ${control}/triggers)
  message(FATAL_ERROR "libtorsvit1 activates a trigger: the loader needs no ldconfig run")
endif()

expect("${shlibs}" "\nlibtorsvitctx 1 libtorsvit1 \\(>= 1\\.0\\.0\\)\n" "shlibs")
expect("${symbols}" "\nlibtorsvitctx\\.so\\.1 libtorsvit1 #MINVER#\n" "symbols")
expect("${symbols}" "\n torsvit_version@Base " "symbols")

# Every ELF file stripped, hardened, and its debug information in the
# -dbgsym package under its build id.
foreach(dbgsym libtorsvit1 torsvit)
  run("dpkg-deb -x" dpkg-deb -x ${WORK}/packages/${dbgsym}-dbgsym_${VERSION}_${arch}.ddeb
      ${WORK}/dbgsym)
endforeach()
foreach(elf root/libtorsvit1/usr/${libdir}/torsvit/libtorsvit.so.1.0.0
            root/libtorsvit1/usr/${libdir}/torsvit/libtorsvitctx.so.1.0.0 root/torsvit/usr/bin/torsvit)
  set(file ${WORK}/${elf})
  run("readelf" readelf -SW ${file})
  if(run_output MATCHES "\\.debug_|\\.symtab")
    message(FATAL_ERROR "${elf} is not stripped:\n${run_output}")
  endif()
  run("readelf" readelf -lW ${file})
  expect("${run_output}" "GNU_RELRO" "${elf}'s program headers")
  run("readelf" readelf -dW ${file})
  expect("${run_output}" "BIND_NOW|FLAGS[^\n]*NOW" "${elf}'s dynamic section")
  run("readelf" readelf -nW ${file})
  string(REGEX MATCH "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)" id "${run_output}")
  if(NOT id)
    message(FATAL_ERROR "${elf} has no build id")
  endif()
  set(debug ${WORK}/dbgsym/usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
  if(NOT EXISTS ${debug})
    message(FATAL_ERROR "${elf}: no debug file ${debug}")
  endif()
  run("readelf" readelf -SW ${debug})
  expect("${run_output}" "\\.debug_info" "${debug}")
endforeach()
message(STATUS "the packages in ${WORK}/packages are sound")
