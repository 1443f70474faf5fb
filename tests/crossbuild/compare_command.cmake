# SPDX-License-Identifier: MIT
# torsvit.exe under wine against the native torsvit, task for task: design
# (every format, with the explanation), verify, the three user modes, save,
# tables and batch, all on the shipped tables beside each program.
#   cmake -DNATIVE=<torsvit> -DWIN32_PROGRAM=<torsvit.exe> -DRUNNER=<wine runner|args>
#         -DEXAMPLES=<examples folder> -DWORK=<scratch> -P compare_command.cmake
# Standard output, standard error, the exit status and every written file
# must be the same bytes; only the tables folder each program names
# (which --version tells) is written as <tables> in both, and the build
# type --version gives as <build>.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" runner "${RUNNER}")
file(REMOVE_RECURSE ${WORK})

set(tasks
    "--version"
    "design --task @/worked.json"
    "design --task @/worked.json --format json"
    "design --task @/worked.json --format csv"
    "design --task @/tables.json --explain"
    "design --task @/tables.json --explain --format json"
    "design --task @/worked.json --AngleN 1000"
    "verify --task @/verify.json --format json --save verified.tmp"
    "user --mode wire --task @/user-wire.json --format json"
    "user --mode pitch --task @/user-pitch.json"
    "user --mode coils --task @/user-coils.json --format csv"
    "save --spring spring.json --out saved.tmp"
    "tables"
    "tables --format json"
    "batch --jobs 2 @/batch.jsonl"
    "design --M1 500 --Nope 1")

# Bytes as text "xx xx ...": CMake's text reads drop CR bytes, which must
# count here, and a spaced form cannot match across byte boundaries.
function(bytes_of file var)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "(..)" "\\1 " hex "${hex}")
  set(${var} "${hex}" PARENT_SCOPE)
endfunction()
function(bytes_of_text text var)
  file(WRITE ${WORK}/text.tmp "${text}")
  bytes_of(${WORK}/text.tmp hex)
  file(REMOVE ${WORK}/text.tmp)
  set(${var} "${hex}" PARENT_SCOPE)
endfunction()

function(run_all side)
  set(dir ${WORK}/${side})
  file(MAKE_DIRECTORY ${dir})
  if(side STREQUAL "win32")
    set(program ${runner} ${WIN32_PROGRAM})
  else()
    set(program ${NATIVE})
  endif()
  # Output to files, never pipes: a wine server that a run starts inherits
  # a pipe and holds it open after the run, so every run would wait for it.
  execute_process(COMMAND ${program} --version OUTPUT_FILE ${dir}/version.first
                  WORKING_DIRECTORY ${dir})
  file(STRINGS ${dir}/version.first tables REGEX "^tables: ")
  string(REGEX REPLACE "^tables: " "" tables "${tables}")
  if(tables STREQUAL "")
    message(FATAL_ERROR "${side}: --version names no tables folder")
  endif()
  bytes_of_text("${tables}" tables_bytes)
  # The spring that save writes, from the native verification.
  execute_process(COMMAND ${NATIVE} verify --task ${EXAMPLES}/verify.json --format json
                  OUTPUT_FILE ${dir}/spring.json)
  set(n 0)
  foreach(task ${tasks})
    string(REPLACE "@" "${EXAMPLES}" task "${task}")
    separate_arguments(args UNIX_COMMAND "${task}")
    execute_process(COMMAND ${program} ${args} WORKING_DIRECTORY ${dir} RESULT_VARIABLE rc
                    OUTPUT_FILE ${dir}/${n}.out ERROR_FILE ${dir}/${n}.err)
    set(record "${task}\nexit ${rc}\n")
    foreach(stream out err)
      bytes_of(${dir}/${n}.${stream} bytes)
      string(REPLACE "${tables_bytes}" "<tables> " bytes "${bytes}")
      # The two trees may be built differently (a sanitizer tree against
      # the Win32 one): --version's build type is theirs.
      if(task STREQUAL "--version")
        string(REGEX REPLACE "62 75 69 6c 64 20 74 79 70 65 3a 20 (0[0-9b-f] |[1-9a-f][0-9a-f] )*0a "
                             "<build type> " bytes "${bytes}")
      endif()
      string(APPEND record "--- std${stream}\n${bytes}\n")
    endforeach()
    file(WRITE ${dir}/${n}.txt "${record}")
    math(EXPR n "${n} + 1")
  endforeach()
endfunction()
run_all(native)
run_all(win32)

set(different "")
file(GLOB results RELATIVE ${WORK}/native ${WORK}/native/*.txt ${WORK}/native/*.tmp)
foreach(result ${results})
  file(READ ${WORK}/native/${result} native HEX)
  if(NOT EXISTS ${WORK}/win32/${result})
    list(APPEND different "${result} (not written by torsvit.exe)")
    continue()
  endif()
  file(READ ${WORK}/win32/${result} win32 HEX)
  if(NOT native STREQUAL win32)
    list(APPEND different ${result})
  endif()
endforeach()
list(LENGTH results count)
if(count LESS 18)
  message(FATAL_ERROR "only ${count} results were written: ${results}")
endif()
if(different)
  message(FATAL_ERROR "torsvit.exe differs from torsvit in: ${different}\n"
                      "(see ${WORK}/native and ${WORK}/win32)")
endif()
message(STATUS "torsvit.exe and torsvit agree on all ${count} results")
