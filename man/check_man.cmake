# SPDX-License-Identifier: MIT
# The manual pages as a reader gets them:
#   cmake -DMAN=<man> -DPAGES=<folder of torsvit.1, torsvit.3> [-DPROGRAM=<torsvit>]
#         [-DPAGE_LIST=<page,...> -DNAME_LIST=<function,...> -DDEF=<torsvitctx.def>]
#         -P check_man.cmake
# Each page must render with man -l with no warning of man or groff (the
# way lintian renders them). With PROGRAM, every option that the help of
# the program or of one of its commands lists must be in torsvit(1).
cmake_minimum_required(VERSION 3.25)

# The pages: torsvit.1, torsvit.3 and the context library's (PAGE_LIST,
# comma-separated; a page without a section is one of section 3).
string(REPLACE "," ";" page_list "${PAGE_LIST}")
if(NOT page_list)
  set(page_list torsvit.1 torsvit.3)
endif()
foreach(page IN LISTS page_list)
  if(NOT page MATCHES "\\.[13]$")
    set(page ${page}.3)
  endif()
  set(file ${PAGES}/${page})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} was not made")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANROFFSEQ= MANWIDTH=80
                          ${MAN} --warnings -E UTF-8 -l -Tutf8 -Z ${file}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE rendered ERROR_VARIABLE warnings)
  if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "${page} does not render cleanly (${rc}):\n${warnings}")
  endif()
  if(NOT rendered MATCHES "SYNOPSIS")
    message(FATAL_ERROR "${page} rendered without its synopsis:\n${rendered}")
  endif()
endforeach()

# Every function of the context library (DEF) is named by a page
# (NAME_LIST: the names the pages' NAME sections give) and found by man
# under its own name, through its page or its link.
if(DEF)
  string(REPLACE "," ";" named "${NAME_LIST}")
  file(STRINGS ${DEF} def_lines REGEX "^  [A-Za-z0-9_]+ @[0-9]+$")
  set(unnamed "")
  foreach(line IN LISTS def_lines)
    string(REGEX REPLACE "^  ([A-Za-z0-9_]+) @.*" "\\1" function "${line}")
    list(FIND named ${function} at)
    if(at LESS 0)
      list(APPEND unnamed ${function})
    elseif(NOT EXISTS ${PAGES}/${function}.3.gz)
      list(APPEND unnamed "${function} (no ${function}.3.gz)")
    endif()
  endforeach()
  if(unnamed)
    message(FATAL_ERROR "functions of the context library without a manual page: ${unnamed}")
  endif()
endif()

if(NOT PROGRAM)
  return()
endif()
# The roff source, with font changes and escaped hyphens made plain, so a
# line break or hyphenation in the rendered page cannot hide an option.
file(READ ${PAGES}/torsvit.1 roff)
string(REGEX REPLACE "\\\\f(\\[[A-Z]*\\]|[A-Z])" "" roff "${roff}")
string(REPLACE "\\-" "-" roff "${roff}")

# The commands, as the program's own help lists them.
execute_process(COMMAND ${PROGRAM} --help RESULT_VARIABLE rc OUTPUT_VARIABLE help)
string(REGEX MATCH "\nSubcommands:\n.*" listed "${help}")
string(REGEX MATCHALL "\n  [a-z]+ " commands "${listed}")
string(REGEX REPLACE "[\n ]" "" commands "${commands}")
list(LENGTH commands command_count)
if(command_count LESS 3)
  message(FATAL_ERROR "the help lists only the commands '${commands}':\n${help}")
endif()
foreach(command ${commands})
  if(NOT roff MATCHES "\n\\.TP\n${command}\n|\n${command}\n")
    list(APPEND missing_commands ${command})
  endif()
endforeach()

set(options "")
foreach(command "" ${commands})
  execute_process(COMMAND ${PROGRAM} ${command} --help RESULT_VARIABLE rc OUTPUT_VARIABLE help)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "torsvit ${command} --help failed (${rc})")
  endif()
  string(REGEX MATCHALL "(^|[ ,\n])-(-[A-Za-z][A-Za-z0-9_-]*|[a-z])" found "${help}")
  foreach(option ${found})
    string(REGEX REPLACE "^[ ,\n]" "" option "${option}")
    list(APPEND options ${option})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES options)
list(LENGTH options count)
if(count LESS 10)
  message(FATAL_ERROR "only ${count} options found in the help: ${options}")
endif()
set(missing "")
foreach(option ${options})
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" pattern "${option}")
  if(NOT roff MATCHES "(^|[^A-Za-z0-9_-])${pattern}([^A-Za-z0-9_-]|$)")
    list(APPEND missing ${option})
  endif()
endforeach()
if(missing OR missing_commands)
  message(FATAL_ERROR "torsvit(1) lacks commands that --help lists: ${missing_commands}; "
                      "options: ${missing}")
endif()
message(STATUS "torsvit(1) names all ${command_count} commands and ${count} options of the help")
