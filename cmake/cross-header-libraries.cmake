# SPDX-License-Identifier: MIT
# The command's two header-only libraries for a cross build. Their CMake
# packages on the build machine name /usr/include, which a cross compiler
# must never search (its C library headers would meet the host's), so the
# two header folders alone are copied into the tree and offered as the
# targets the packages would give.
set(cross_headers ${CMAKE_BINARY_DIR}/cross-headers)
foreach(lib nlohmann_json:nlohmann/json.hpp CLI11:CLI/CLI.hpp)
  string(REPLACE ":" ";" lib ${lib})
  list(GET lib 0 name)
  list(GET lib 1 header)
  find_file(TORSVIT_HOST_${name}_HEADER ${header} PATHS /usr/include /usr/local/include
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT TORSVIT_HOST_${name}_HEADER)
    message(FATAL_ERROR "${header} not found on the build machine (scripts/setup.sh installs it)")
  endif()
  get_filename_component(folder ${TORSVIT_HOST_${name}_HEADER} DIRECTORY)
  file(COPY ${folder} DESTINATION ${cross_headers})
  if(NOT TARGET ${name}::${name})
    add_library(${name}::${name} INTERFACE IMPORTED)
    set_target_properties(${name}::${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${cross_headers}
                          INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${cross_headers})
  endif()
endforeach()
