# torsvit.exe under wine against the native torsvit, task for task: design
# (every format, with the explanation), verify, the three user modes, save,
# tables and batch, all on the shipped tables beside each program.
#   cmake -DNATIVE=<torsvit> -DWIN32_PROGRAM=<torsvit.exe> -DRUNNER=<wine runner|args>
#         -DEXAMPLES=<examples folder> -DWORK=<scratch> -P compare_command.cmake
# Standard output, standard error, the exit status and every written file
# must be the same bytes; only the tables folder each program names
# (which --version tells) is written as <tables> in both.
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

function(run_all side)
  set(dir ${WORK}/${side})
  file(MAKE_DIRECTORY ${dir})
  if(side STREQUAL "win32")
    set(program ${runner} ${WIN32_PROGRAM})
  else()
    set(program ${NATIVE})
  endif()
  execute_process(COMMAND ${program} --version OUTPUT_VARIABLE version WORKING_DIRECTORY ${dir})
  string(REGEX MATCH "\ntables: ([^\n]*)" found "${version}")
  set(tables "${CMAKE_MATCH_1}")
  if(tables STREQUAL "")
    message(FATAL_ERROR "${side}: --version names no tables folder:\n${version}")
  endif()
  # The spring that save writes, from the native verification.
  file(COPY ${EXAMPLES}/verify.json DESTINATION ${dir})
  execute_process(COMMAND ${NATIVE} verify --task ${EXAMPLES}/verify.json --format json
                  OUTPUT_FILE ${dir}/spring.json)
  set(n 0)
  foreach(task ${tasks})
    string(REPLACE "@" "${EXAMPLES}" task "${task}")
    separate_arguments(args UNIX_COMMAND "${task}")
    execute_process(COMMAND ${program} ${args} WORKING_DIRECTORY ${dir} RESULT_VARIABLE rc
                    OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REPLACE "${tables}" "<tables>" out "${out}")
    string(REPLACE "${tables}" "<tables>" err "${err}")
    file(WRITE ${dir}/${n}.txt "${task}\nexit ${rc}\n--- stdout\n${out}--- stderr\n${err}")
    math(EXPR n "${n} + 1")
  endforeach()
endfunction()
run_all(native)
run_all(win32)

# file(READ) of a text drops CR bytes: compare the files as bytes.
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
