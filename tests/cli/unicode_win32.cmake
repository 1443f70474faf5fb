# SPDX-License-Identifier: MIT
# torsvit.exe under wine with a Western locale (code page 1252): an
# argument in Cyrillic arrives whole, a task file in a folder named 春 is
# read, and a save goes to a path in Cyrillic.
#   cmake -DPROGRAM=<torsvit.exe> -DEMULATOR=<runner|args|...> -DTASK=<verify task>
#         -DWORK=<scratch> -P unicode_win32.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY "${WORK}/春" "${WORK}/Пружины")
file(COPY_FILE ${TASK} "${WORK}/春/задача 春.json")

set(steel "51ХФА-Ш")
execute_process(COMMAND ${emulator} ${PROGRAM} verify --task "春/задача 春.json" --library-only
                        --Mat_Spring ${steel} --format json --save "Пружины/сохранено.txt"
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "torsvit.exe verify failed (${rc}):\n${out}\n${err}")
endif()
string(JSON material GET "${out}" spring Mat_Spring)
message(STATUS "--Mat_Spring ${steel} came back as \"${material}\"")
if(NOT material STREQUAL steel)
  message(FATAL_ERROR "--Mat_Spring ${steel} arrived as \"${material}\":\n${out}")
endif()
if(NOT EXISTS "${WORK}/Пружины/сохранено.txt")
  file(GLOB made "${WORK}/*" "${WORK}/*/*")
  message(FATAL_ERROR "no Пружины/сохранено.txt; the folder holds: ${made}\n${err}")
endif()
# The parameter file carries the name in Windows-1251: 51 D5 D4 C0 2D D8.
file(READ "${WORK}/Пружины/сохранено.txt" saved HEX)
if(NOT saved MATCHES "3531d5d4c02dd8")
  message(FATAL_ERROR "the saved file lacks Mat_Spring ${steel} in Windows-1251")
endif()
message(STATUS "the task in 春/ was read and the spring saved in Пружины/")
