# SPDX-License-Identifier: MIT
# An installed copy of torsvit as a host programmer gets it, tried from
# outside the tree:
#   cmake -DMODE=install -DTREE=<native build tree> -DWORK=<scratch>
#         -DCONSUMER=<consumer sources> -DCC=<C compiler> -DPKG_CONFIG=<pkg-config>
#         [-DPYTHON=<python3>] [-DGENERATOR=<cmake generator>]
#         -P check_install.cmake
#
# `cmake --install` into a scratch prefix, which is then moved, so that
# nothing may point back at the build tree or the prefix the files were
# installed to. (The Debian packages, with their tables' folder compiled
# in, are tried installed: scripts/deb-trial.sh.)
#
# Then a tiny C program is built against the prefix with find_package() and
# with pkg-config, and run from an empty folder with no library path set:
# it designs a spring, so the library is found, loads, and reads the default
# tables from its own folder. The installed Python module and the command
# (when it was installed) design one from an empty folder too.
cmake_minimum_required(VERSION 3.25)

foreach(var MODE TREE WORK CONSUMER CC PKG_CONFIG)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_install: -D${var}=... is missing")
  endif()
endforeach()
if(NOT DEFINED GENERATOR)
  set(GENERATOR Ninja)
endif()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

if(MODE STREQUAL "install")
  run("cmake --install" ${CMAKE_COMMAND} --install ${TREE} --prefix ${WORK}/installed)
  file(RENAME ${WORK}/installed ${WORK}/moved)
  set(prefix ${WORK}/moved)
  set(libdir lib)
else()
  message(FATAL_ERROR "check_install: MODE is install, not '${MODE}'")
endif()

# The Python package, beside the other bindings.
set(python_dir share/torsvit/python)

# What a host needs, where the loader and the library look for it.
set(expected include/torsvit/torsvit.h include/torsvit/context.h include/torsvit/version.h
             ${libdir}/cmake/torsvit/torsvitConfig.cmake ${libdir}/pkgconfig/torsvit.pc
             ${libdir}/pkgconfig/torsvitctx.pc ${libdir}/libtorsvit.so ${libdir}/libtorsvit.so.1
             ${libdir}/libtorsvitctx.so ${libdir}/libtorsvitctx.so.1
             ${python_dir}/torsvit/__init__.py ${python_dir}/torsvit/py.typed)
foreach(n RANGE 0 4)
  list(APPEND expected ${libdir}/torsvit/spces00${n}.DBF share/torsvit/tables/spces00${n}.DBF)
endforeach()
if(MAN)
  list(APPEND expected share/man/man1/torsvit.1.gz share/man/man3/torsvit.3.gz)
endif()
# The command's JSON schemas and completion scripts, where readers and
# shells look for them.
list(APPEND expected share/torsvit/schema/common.schema.json share/torsvit/schema/verify.schema.json
     share/bash-completion/completions/torsvit share/zsh/vendor-completions/_torsvit
     share/fish/vendor_completions.d/torsvit.fish)
foreach(file ${expected})
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "${MODE}: ${file} is missing from ${prefix}")
  endif()
endforeach()
# Nothing of the build's own programs (tests, benchmarks, generators) is
# installed with it.
file(GLOB programs RELATIVE ${prefix}/bin ${prefix}/bin/*)
list(REMOVE_ITEM programs torsvit)
if(programs)
  message(FATAL_ERROR "${MODE}: bin/ holds more than the command: ${programs}")
endif()
foreach(lib torsvit torsvitctx)
  file(REAL_PATH ${prefix}/${libdir}/lib${lib}.so.1 real)
  get_filename_component(real_dir ${real} DIRECTORY)
  if(NOT real_dir STREQUAL "${prefix}/${libdir}/torsvit")
    message(FATAL_ERROR "${MODE}: the library is ${real}, away from its tables")
  endif()
endforeach()

# The consumers run with an environment that points nowhere near the
# library: it must come from the program's own link.
set(clean ${WORK}/empty-folder)
file(MAKE_DIRECTORY ${clean})
set(bare_env ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH --unset=TORSVIT_LIBRARY)

function(run_consumer what program)
  execute_process(COMMAND ${bare_env} ${program} WORKING_DIRECTORY ${clean}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "${what}:\n${out}${err}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what}: the consumer failed (${rc})")
  endif()
endfunction()

# find_package(torsvit)
run("configuring the CMake consumer" ${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK}/cmake-consumer
    -G ${GENERATOR} -DCMAKE_C_COMPILER=${CC} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
run("building the CMake consumer" ${CMAKE_COMMAND} --build ${WORK}/cmake-consumer)
run_consumer("${MODE}, find_package" ${WORK}/cmake-consumer/consumer)
run_consumer("${MODE}, find_package, context" ${WORK}/cmake-consumer/ctx_consumer)

# pkg-config, with this prefix's file alone on its path. The file names
# the prefix it was installed to, in plain absolute paths: a moved tree is
# found with --define-prefix.
set(pc_env ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${prefix}/${libdir}/pkgconfig
           --unset=PKG_CONFIG_PATH)
set(pc_run ${pc_env} ${PKG_CONFIG} --define-prefix)
run("pkg-config" ${pc_run} --cflags --libs torsvit)
separate_arguments(pc_flags UNIX_COMMAND "${run_output}")
run("pkg-config libdir" ${pc_run} --variable=libdir torsvit)
string(STRIP "${run_output}" pc_libdir)
if(run_output MATCHES "\\.\\.")
  message(FATAL_ERROR "pkg-config's libdir is not canonical: ${run_output}")
endif()
file(REAL_PATH ${pc_libdir} pc_libdir)
if(NOT pc_libdir STREQUAL "${prefix}/${libdir}")
  message(FATAL_ERROR "pkg-config's libdir is ${pc_libdir}, not ${prefix}/${libdir}")
endif()
run("pkg-config version" ${pc_run} --modversion torsvit)
string(STRIP "${run_output}" pc_version)
file(MAKE_DIRECTORY ${WORK}/pc-consumer)
run("building the pkg-config consumer" ${CC} -std=c99 -Wall -Wextra -Werror
    "-DTORSVIT_EXPECTED_VERSION=\"${pc_version}\"" ${CONSUMER}/consumer.c
    -o ${WORK}/pc-consumer/consumer ${pc_flags} -lm -Wl,-rpath,${pc_libdir})
run_consumer("${MODE}, pkg-config" ${WORK}/pc-consumer/consumer)
run("pkg-config, context" ${pc_run} --cflags --libs torsvitctx)
separate_arguments(pc_flags UNIX_COMMAND "${run_output}")
run("building the pkg-config context consumer" ${CC} -std=c99 -Wall -Wextra -Werror
    ${CONSUMER}/ctx_consumer.c -o ${WORK}/pc-consumer/ctx_consumer ${pc_flags} -pthread
    -Wl,-rpath,${pc_libdir})
run_consumer("${MODE}, pkg-config, context" ${WORK}/pc-consumer/ctx_consumer)

# The installed Python package finds the context library of its own copy.
if(PYTHON)
  set(script [=[
import os, sys
sys.path.insert(0, sys.argv[1])
import torsvit
r = torsvit.design(M1=500, M2=1000, AngleN=90, D1=20, rGhd=1000, E=200000, Ro=7850,
                   Clearance=0.5, Klass_Spring=1, Typ_Spring=1, ScrolBarNs=3)
lib = os.path.realpath(torsvit.default_library().native_path)
print(r.code, r.message, len(r.candidates), "candidates from", lib, r.warnings)
sys.exit(0 if r.candidates and not r.warnings and lib.startswith(sys.argv[2]) else 1)
]=])
  execute_process(COMMAND ${bare_env} PYTHONDONTWRITEBYTECODE=1 ${PYTHON} -c "${script}"
                          ${prefix}/${python_dir} ${prefix}/
                  WORKING_DIRECTORY ${clean} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  message(STATUS "${MODE}, the Python module: ${out}${err}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${MODE}: the installed Python module failed (${rc})")
  endif()
endif()

# The command, from the same prefix.
if(EXISTS ${prefix}/bin/torsvit)
  execute_process(COMMAND ${bare_env} ${prefix}/bin/torsvit design --M1 500 --M2 1000 --AngleN 90
                          --D1 20 --rGhd 1000 --E 200000 --Ro 7850 --Clearance 0.5
                          --Klass_Spring 1 --Typ_Spring 1 --ScrolBarNs 3 --format json
                  WORKING_DIRECTORY ${clean} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${MODE}: the installed command failed (${rc}):\n${out}\n${err}")
  endif()
  execute_process(COMMAND ${bare_env} ${prefix}/bin/torsvit --version WORKING_DIRECTORY ${clean}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE version ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT version MATCHES "^torsvit ${pc_version}\nbuild type: [A-Za-z]+\ntables: ")
    message(FATAL_ERROR "${MODE}: torsvit --version (${rc}) says:\n${version}${err}")
  endif()
  string(REGEX REPLACE ".*\ntables: ([^\n]*)\n$" "\\1" version_tables "${version}")
  if(NOT version_tables STREQUAL "${prefix}/${libdir}/torsvit/")
    message(FATAL_ERROR "${MODE}: torsvit --version names the tables ${version_tables}")
  endif()
  message(STATUS "${MODE}, torsvit --version:\n${version}")
  # A missing table would still let the command answer, with a warning.
  string(JSON code GET "${out}" code)
  string(JSON warnings LENGTH "${out}" warnings)
  string(JSON tables GET "${out}" tables)
  message(STATUS "${MODE}, the command: code ${code}, ${warnings} warnings, tables ${tables}")
  if(NOT code EQUAL 0 OR NOT warnings EQUAL 0)
    message(FATAL_ERROR "${MODE}: the installed command's design:\n${out}\n${err}")
  endif()
endif()

file(GLOB left ${clean}/*)
if(left)
  message(FATAL_ERROR "the consumers left files in their working folder: ${left}")
endif()
