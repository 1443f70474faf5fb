# SPDX-License-Identifier: MIT
# The hardening a distribution build gets: fortified libc calls, stack
# protector and stack-clash checks, control-flow protection, read-only
# relocations bound at load time. For the Release trees that are packaged
# (the "package" preset); the test trees keep their own flags.
option(TORSVIT_HARDENING "Build with the Debian hardening flags" OFF)
if(NOT TORSVIT_HARDENING OR WIN32)
  return()
endif()
add_compile_options(-fstack-protector-strong -fstack-clash-protection -Wformat
                    -Werror=format-security)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
  add_compile_options(-fcf-protection)
endif()
# _FORTIFY_SOURCE needs the optimiser; a Debug tree would only warn.
add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
add_link_options(-Wl,-z,relro -Wl,-z,now)
