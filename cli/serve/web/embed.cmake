# SPDX-License-Identifier: MIT
# Writes the page, its script and style and the example tasks into one C++
# source, so that `torsvit serve` carries everything it sends and reads no
# file for a request.
#   cmake -DOUT=<file.cpp> -DFILES="name|path,..." -P embed.cmake
set(body "")
set(table "")
set(n 0)
string(REPLACE "," ";" files "${FILES}")
foreach(entry ${files})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 path)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND body "const char kFile${n}[] = {${bytes} 0};\n")
  string(APPEND table "    {\"${name}\", {kFile${n}, ${size}}},\n")
  math(EXPR n "${n} + 1")
endforeach()
set(text "// Made by cli/web/embed.cmake from the files it names; do not edit.
#include \"serve/serve_files.h\"

namespace torsvit::cli {

namespace {

${body}
const TServedFile kFiles[] = {
${table}};

}  // namespace

std::span<const TServedFile> ServedFiles() { return kFiles; }

}  // namespace torsvit::cli
")
# Rewritten only when it changes, so an unchanged page rebuilds nothing.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")
