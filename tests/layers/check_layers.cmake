# SPDX-License-Identifier: MIT
# Fails when a header or source of a lower layer includes one of a higher
# layer, or when the command reaches past the core's interface.
#   cmake -DSOURCE_DIR=<repository> -P check_layers.cmake
# Each folder of src/ has a rank, and so has each folder of cli/; a file
# may include its own folder and folders of a lower rank only. Folders of
# the same rank know nothing of each other. An include is judged by the
# file it reaches, however it is written ("../core/state.h" included from
# src/calc is src/core/state.h), so a relative path hides nothing.
set(src_rank_types 0)
set(src_rank_text 0)
set(src_rank_platform 1)
set(src_rank_core 2)
set(src_rank_messages 3)
set(src_rank_paramfile 4)
set(src_rank_materials 4)
set(src_rank_calc 5)
set(src_rank_task 6)
set(src_rank_standard 7)
set(src_rank_sizing 8)
set(src_rank_boundary 8)
set(src_rank_engine 9)
set(src_rank_api 9)

# The command: reading tasks and files, the calls and the verdict, what a
# result shows, the commands beyond the three calculations, the server;
# main.cpp stands above them all.
set(cli_rank_io 0)
set(cli_rank_run 1)
set(cli_rank_render 2)
set(cli_rank_commands 3)
set(cli_rank_serve 4)
set(cli_rank_main 5)

set(faults "")

# The file an include reaches: beside the including file, else from the
# include folders the build gives (the tree's root for its own folders,
# the engine's and the task module's folders and the public headers).
# Empty when none holds it (a system or third-party header).
function(resolve_include file root name out)
  get_filename_component(dir ${file} DIRECTORY)
  foreach(base ${dir} ${root} ${SOURCE_DIR}/src/engine ${SOURCE_DIR}/src/task
               ${SOURCE_DIR}/src/sizing
               ${SOURCE_DIR}/include)
    get_filename_component(candidate ${base}/${name} ABSOLUTE)
    if(EXISTS ${candidate})
      set(${out} ${candidate} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# The layer of a file of the tree: "src:<folder>", "cli:<folder>",
# "cli:main", "public" or "other".
function(layer_of path out)
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${path})
  if(rel MATCHES "^include/")
    set(${out} "public" PARENT_SCOPE)
  elseif(rel MATCHES "^src/([a-z_]+)/")
    set(${out} "src:${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(rel MATCHES "^cli/([a-z_]+)/")
    set(${out} "cli:${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(rel MATCHES "^cli/[^/]+$")
    set(${out} "cli:main" PARENT_SCOPE)
  else()
    set(${out} "other:${rel}" PARENT_SCOPE)
  endif()
endfunction()

function(check_tree tree)
  set(found "")
  file(GLOB_RECURSE files ${SOURCE_DIR}/${tree}/*.h ${SOURCE_DIR}/${tree}/*.cpp)
  foreach(file ${files})
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
    layer_of(${file} own)
    string(REGEX REPLACE "^[a-z]+:" "" own_folder ${own})
    if(NOT DEFINED ${tree}_rank_${own_folder})
      string(APPEND found "${rel}: a folder without a layer (give it a rank here)\n")
      continue()
    endif()
    file(STRINGS ${file} includes REGEX "^#include \"")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" name "${line}")
      resolve_include(${file} ${SOURCE_DIR}/${tree} ${name} target)
      if(target STREQUAL "")
        continue()
      endif()
      layer_of(${target} used)
      if(used STREQUAL own OR used STREQUAL "public")
        continue()
      endif()
      if(tree STREQUAL "cli")
        # The command sees the public headers, the engine's interface, the
        # task module's rule book and the sizing's.
        if(used STREQUAL "src:engine" AND target MATCHES "/engine\\.h$")
          continue()
        endif()
        if(used STREQUAL "src:task" AND target MATCHES "/task/rulebook\\.h$")
          continue()
        endif()
        if(used STREQUAL "src:sizing" AND target MATCHES "/sizing/size_request\\.h$")
          continue()
        endif()
        if(NOT used MATCHES "^cli:")
          string(APPEND found "${rel}: ${line}: the command uses the core through engine.h\n")
          continue()
        endif()
      elseif(NOT used MATCHES "^src:")
        string(APPEND found "${rel}: ${line}: the core may not use ${used}\n")
        continue()
      endif()
      string(REGEX REPLACE "^[a-z]+:" "" used_folder ${used})
      if(NOT DEFINED ${tree}_rank_${used_folder})
        string(APPEND found "${rel}: ${line}: no such layer\n")
      elseif(NOT ${tree}_rank_${used_folder} LESS ${tree}_rank_${own_folder})
        string(APPEND found "${rel}: ${line}: ${own_folder} may not use ${used_folder}\n")
      endif()
    endforeach()
  endforeach()
  set(faults "${faults}${found}" PARENT_SCOPE)
endfunction()

check_tree(src)
check_tree(cli)

# engine.h is all the command sees of the core: beside the public headers
# it may include the shared types (src/types: data and interfaces, no
# rules) and nothing of a module. What the command calls of a module is
# declared in engine.h and checked against the module's own declaration
# where engine.cpp includes both.
file(STRINGS ${SOURCE_DIR}/src/engine/engine.h engine_includes REGEX "^#include \"")
foreach(line ${engine_includes})
  string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" name "${line}")
  resolve_include(${SOURCE_DIR}/src/engine/engine.h ${SOURCE_DIR}/src ${name} target)
  if(target STREQUAL "")
    continue()
  endif()
  layer_of(${target} used)
  if(used STREQUAL "public" OR used STREQUAL "src:types")
    continue()
  endif()
  string(APPEND faults "src/engine/engine.h: ${line}: the command's interface includes only "
                       "public headers and src/types\n")
endforeach()

if(faults)
  message(FATAL_ERROR "Includes against the layers:\n${faults}")
endif()
message(STATUS "every include runs down the layers")
