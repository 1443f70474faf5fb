# SPDX-License-Identifier: MIT
# Cross-build of the 32-bit Windows DLL with Debian's i686-w64-mingw32
# (package g++-mingw-w64-i686). The posix-thread flavour of the compilers
# gives std::thread and friends to the tests; the runtime is linked
# statically, so nothing of it has to travel with the DLL.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_DLLTOOL i686-w64-mingw32-dlltool)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Test programs run under wine, each build tree with a wine prefix of its
# own (made on first use), so a fresh machine needs nothing set up by hand
# and two trees never share a wine server.
find_program(TORSVIT_WINE NAMES wine)
if(TORSVIT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wine
                                    ${TORSVIT_WINE})
endif()
