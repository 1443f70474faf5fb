# SPDX-License-Identifier: MIT
# cmake -DEXPECTED=<file> -DACTUAL=<file> -DWHAT=<text> -P compare.cmake
# Passes when both files hold the same bytes; otherwise names the first
# line that differs and the call it belongs to. An empty EXPECTED means
# there is nothing to compare with: "skipped:".
if(NOT EXPECTED)
  message("skipped: no Win32 tree to compare with (configure with -DTORSVIT_WIN32_DIR=<win32 tree>)")
  return()
endif()
foreach(f ${EXPECTED} ${ACTUAL})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "no lines at ${f}: the tree that writes them has not run its tests")
  endif()
endforeach()

file(READ ${EXPECTED} expected HEX)
file(READ ${ACTUAL} actual HEX)
if(expected STREQUAL actual)
  file(STRINGS ${ACTUAL} calls REGEX "^[a-z]")
  list(LENGTH calls count)
  message("same bytes as ${WHAT}: ${count} calls")
  return()
endif()

file(STRINGS ${EXPECTED} a)
file(STRINGS ${ACTUAL} b)
list(LENGTH a na)
list(LENGTH b nb)
set(call "")
set(line 0)
foreach(la lb IN ZIP_LISTS a b)
  math(EXPR line "${line} + 1")
  if(NOT DEFINED la OR NOT DEFINED lb)
    break()
  endif()
  if(la MATCHES "^[a-z]")
    set(call "${la}")
  endif()
  if(NOT la STREQUAL lb)
    message(FATAL_ERROR "differs from ${WHAT} at line ${line}, in \"${call}\":\n"
                        "  ${WHAT}: ${la}\n  this build: ${lb}")
  endif()
endforeach()
message(FATAL_ERROR "differs from ${WHAT}: ${na} lines there, ${nb} here")
