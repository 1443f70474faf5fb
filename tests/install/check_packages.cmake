# SPDX-License-Identifier: MIT
# The Debian packages dpkg-buildpackage made from debian/, checked the way
# the archive tools would look at them:
#   cmake -DWORK=<scratch> -DPACKAGES=<folder> -DVERSION=<x.y.z-r> -DUPSTREAM=<x.y.z>
#         -P check_packages.cmake
# Checks: the set of packages; per package its version, architecture,
# section, Multi-Arch and dependencies, and the files a host needs in it;
# the libraries in the loader's own folder under their SONAME (no link into
# another folder, no table beside them), the tables in the data package
# alone; shlibs and symbols of each library (every export of its DLL's
# export contract, none beyond); the Python package's metadata and its
# byte-compilation left to the maintainer scripts; every ELF file stripped,
# hardened, and its debug information in the -dbgsym package.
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
function(refuse text pattern what)
  if(text MATCHES "${pattern}")
    message(FATAL_ERROR "${what}: '${CMAKE_MATCH_0}' in:\n${text}")
  endif()
endfunction()

get_filename_component(source_dir ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/control ${WORK}/root)
run("dpkg --print-architecture" dpkg --print-architecture)
string(STRIP "${run_output}" arch)
run("dpkg-architecture" dpkg-architecture -qDEB_HOST_MULTIARCH)
string(STRIP "${run_output}" triplet)
set(libdir usr/lib/${triplet})

set(any libtorsvit1 libtorsvitctx1 libtorsvit-dev torsvit)
set(all torsvit-data python3-torsvit)
set(with_debug libtorsvit1 libtorsvitctx1 torsvit)
set(wanted)
foreach(p ${any})
  list(APPEND wanted ${p}_${VERSION}_${arch}.deb)
endforeach()
foreach(p ${with_debug})
  list(APPEND wanted ${p}-dbgsym_${VERSION}_${arch}.deb)
endforeach()
foreach(p ${all})
  list(APPEND wanted ${p}_${VERSION}_all.deb)
endforeach()
list(SORT wanted)
file(GLOB made RELATIVE ${PACKAGES} ${PACKAGES}/*.deb ${PACKAGES}/*.ddeb)
list(SORT made)
if(NOT made STREQUAL wanted)
  message(FATAL_ERROR "the build made '${made}', not '${wanted}'")
endif()

string(REPLACE "." "\\." v "${VERSION}")
set(fields_libtorsvit1 "Section: libs" "Multi-Arch: same" "Depends: [^\n]*torsvit-data \\(= ${v}\\)"
                       "Depends: [^\n]*libc6")
set(fields_libtorsvitctx1 ${fields_libtorsvit1})
set(fields_libtorsvit-dev "Section: libdevel" "Multi-Arch: same"
                          "Depends: [^\n]*libtorsvit1 \\(= ${v}\\)"
                          "Depends: [^\n]*libtorsvitctx1 \\(= ${v}\\)")
set(fields_torsvit-data "Multi-Arch: foreign")
set(fields_torsvit "Section: science" "Multi-Arch: foreign" "Depends: [^\n]*torsvit-data \\(= ${v}\\)")
set(fields_python3-torsvit "Section: python" "Depends: [^\n]*libtorsvitctx1 \\(>= ${v}\\)"
                           "Depends: [^\n]*python3:any")

set(so_torsvit libtorsvit.so.${UPSTREAM})
set(so_ctx libtorsvitctx.so.${UPSTREAM})
set(files_libtorsvit1 ${libdir}/${so_torsvit} ${libdir}/libtorsvit.so.1)
set(files_libtorsvitctx1 ${libdir}/${so_ctx} ${libdir}/libtorsvitctx.so.1)
set(files_libtorsvit-dev usr/include/torsvit/torsvit.h usr/include/torsvit/context.h
                         usr/include/torsvit/version.h ${libdir}/libtorsvit.so
                         ${libdir}/libtorsvitctx.so ${libdir}/pkgconfig/torsvit.pc
                         ${libdir}/pkgconfig/torsvitctx.pc ${libdir}/cmake/torsvit/torsvitConfig.cmake
                         usr/share/man/man3/torsvit.3.gz)
set(files_torsvit-data)
foreach(n RANGE 0 4)
  list(APPEND files_torsvit-data usr/share/torsvit/tables/spces00${n}.DBF)
endforeach()
set(files_torsvit usr/bin/torsvit usr/share/man/man1/torsvit.1.gz
                  usr/share/doc/torsvit/examples/worked.json
                  usr/share/torsvit/schema/verify.schema.json
                  usr/share/bash-completion/completions/torsvit
                  usr/share/zsh/vendor-completions/_torsvit
                  usr/share/fish/vendor_completions.d/torsvit.fish)
set(files_python3-torsvit usr/lib/python3/dist-packages/torsvit/__init__.py
                          usr/lib/python3/dist-packages/torsvit/py.typed
                          usr/lib/python3/dist-packages/torsvit-${UPSTREAM}.dist-info/METADATA
                          usr/lib/python3/dist-packages/torsvit-${UPSTREAM}.dist-info/RECORD)

foreach(package ${any} ${all})
  if(package IN_LIST all)
    set(deb ${PACKAGES}/${package}_${VERSION}_all.deb)
    set(package_arch all)
  else()
    set(deb ${PACKAGES}/${package}_${VERSION}_${arch}.deb)
    set(package_arch ${arch})
  endif()
  run("dpkg-deb -f" dpkg-deb -f ${deb})
  set(control "${run_output}")
  foreach(field "Package: ${package}\n" "Version: ${v}\n" "Architecture: ${package_arch}\n"
                "Maintainer: [^<\n]+ <[^@>]+@[a-z0-9-]+(\\.[a-z0-9-]+)+>" ${fields_${package}})
    expect("${control}" "${field}" "${package}'s control")
  endforeach()

  run("dpkg-deb -c" dpkg-deb -c ${deb})
  set(listing "${run_output}")
  foreach(file ${files_${package}} usr/share/doc/${package}/copyright
               usr/share/doc/${package}/changelog.Debian.gz)
    string(REPLACE "." "\\." pattern "${file}")
    expect("${listing}" " \\./${pattern}( |\n)" "${package}'s files")
  endforeach()
  # The library is mapped, not executed: 0644.
  refuse("${listing}" "-rwx[^\n]*\\.so\\.[^\n]*" "${package}: a shared library with the x bit")
  # No table outside the data package, no folder of the libraries' own,
  # no bytecode in the package (py3compile writes it on the machine).
  if(NOT package STREQUAL "torsvit-data")
    refuse("${listing}" "[^\n]*\\.DBF" "${package}: a table outside torsvit-data")
  endif()
  refuse("${listing}" "[^\n]*/${libdir}/torsvit/[^\n]*" "${package}: the libraries' private folder")
  refuse("${listing}" "[^\n]*(__pycache__|\\.pyc)[^\n]*" "${package}: byte-compiled files")
  run("dpkg-deb -e" dpkg-deb -e ${deb} ${WORK}/control/${package})
  run("dpkg-deb -x" dpkg-deb -x ${deb} ${WORK}/root/${package})
endforeach()

# The links under the SONAME point at the real file beside them.
foreach(pair "libtorsvit1|libtorsvit.so.1|${so_torsvit}" "libtorsvitctx1|libtorsvitctx.so.1|${so_ctx}"
             "libtorsvit-dev|libtorsvit.so|libtorsvit.so.1"
             "libtorsvit-dev|libtorsvitctx.so|libtorsvitctx.so.1")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 package)
  list(GET pair 1 link)
  list(GET pair 2 target)
  file(READ_SYMLINK ${WORK}/root/${package}/${libdir}/${link} points)
  if(NOT points STREQUAL target)
    message(FATAL_ERROR "${package}: ${link} points to ${points}, not ${target}")
  endif()
endforeach()

# shlibs and symbols: each library's exports are those of its DLL's
# export contract, each with the version it appeared in.
foreach(entry "libtorsvit1|libtorsvit|src/boundary/torsvit.def"
              "libtorsvitctx1|libtorsvitctx|src/api/torsvitctx.def")
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 package)
  list(GET entry 1 lib)
  list(GET entry 2 def)
  set(control ${WORK}/control/${package})
  file(READ ${control}/shlibs shlibs)
  expect("${shlibs}" "^${lib} 1 ${package} \\(>= [0-9.]+\\)\n" "${package}'s shlibs")
  file(READ ${control}/symbols symbols)
  expect("${symbols}" "^${lib}\\.so\\.1 ${package} #MINVER#\n\\* Build-Depends-Package: libtorsvit-dev\n"
         "${package}'s symbols")
  file(STRINGS ${source_dir}/${def} lines REGEX "^[ \t]+[A-Za-z_][A-Za-z0-9_]*")
  set(exports)
  foreach(line ${lines})
    string(REGEX MATCH "[A-Za-z_][A-Za-z0-9_]*" symbol "${line}")
    list(APPEND exports ${symbol})
  endforeach()
  string(REGEX MATCHALL "\n [A-Za-z_][A-Za-z0-9_]*@" listed "${symbols}")
  string(REGEX REPLACE "[\n @]" "" listed "${listed}")
  list(SORT exports)
  list(SORT listed)
  if(NOT exports STREQUAL listed)
    message(FATAL_ERROR "${package}'s symbols ${listed}\nare not the exports of ${def}: ${exports}")
  endif()
  # The library lies in the loader's folder: ldconfig makes its link.
  file(READ ${control}/triggers triggers)
  expect("${triggers}" "activate-noawait ldconfig" "${package}'s triggers")
endforeach()

# The Python package: byte-compiled on installation, cleaned on removal.
set(control ${WORK}/control/python3-torsvit)
file(READ ${control}/postinst postinst)
expect("${postinst}" "py3compile -p python3-torsvit" "python3-torsvit's postinst")
file(READ ${control}/prerm prerm)
expect("${prerm}" "py3clean -p python3-torsvit" "python3-torsvit's prerm")
file(READ ${WORK}/root/python3-torsvit/usr/lib/python3/dist-packages/torsvit-${UPSTREAM}.dist-info/METADATA
     metadata)
expect("${metadata}" "\nName: torsvit\n" "the Python metadata")
expect("${metadata}" "\nVersion: ${UPSTREAM}\n" "the Python metadata")
# Nothing of the package names an architecture's folder: the loader finds
# the library.
file(GLOB_RECURSE py_files ${WORK}/root/python3-torsvit/usr/lib/python3/*)
foreach(f ${py_files})
  file(READ ${f} text)
  refuse("${text}" "[a-z0-9_]+-linux-gnu[a-z0-9_]*" "${f}")
endforeach()

# Every ELF file stripped, hardened, and its debug information in the
# -dbgsym package under its build id.
foreach(dbgsym ${with_debug})
  run("dpkg-deb -x" dpkg-deb -x ${PACKAGES}/${dbgsym}-dbgsym_${VERSION}_${arch}.deb ${WORK}/dbgsym)
endforeach()
foreach(elf libtorsvit1/${libdir}/${so_torsvit} libtorsvitctx1/${libdir}/${so_ctx}
            torsvit/usr/bin/torsvit)
  set(file ${WORK}/root/${elf})
  run("readelf" readelf -SW ${file})
  refuse("${run_output}" "\\.debug_[a-z]+|\\.symtab" "${elf} is not stripped")
  run("readelf" readelf -lW ${file})
  expect("${run_output}" "GNU_RELRO" "${elf}'s program headers")
  run("readelf" readelf -dW ${file})
  expect("${run_output}" "BIND_NOW|FLAGS[^\n]*NOW" "${elf}'s dynamic section")
  refuse("${run_output}" "R(UN)?PATH[^\n]*" "${elf}'s dynamic section")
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
# The tables' folder is compiled in, where the data package puts them.
run("strings" strings ${WORK}/root/libtorsvit1/${libdir}/${so_torsvit})
expect("${run_output}" "\n/usr/share/torsvit/tables/?\n" "the classic library's strings")
message(STATUS "the packages in ${PACKAGES} are sound")
