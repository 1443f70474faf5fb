#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what is missing, checks the sources' formatting, builds torsvit
# natively and as the Win32 DLL, and runs every test: natively, under
# wine, under ASan+UBSan, the command's batch and the context library's
# threads under TSan, and each fuzz target for a short while; then builds
# the Debian packages (debian/, in a copy of the checkout) and the Windows
# kit (a release tree of its own), checks them (lintian on the source and
# every package) and tries the packages on this machine (dpkg -i, purge).
#   scripts/test.sh              everything
#   TORSVIT_FUZZ_SECONDS=0 ...   skips the fuzz runs
#   TORSVIT_DEB_TRIAL=0 ...      does not install the packages on the machine
#   TORSVIT_JOBS=N ...           N parallel jobs (default: one per core)
set -eu
cd "$(dirname "$0")/.."

jobs=${TORSVIT_JOBS:-$(nproc 2>/dev/null || echo 2)}
fuzz_seconds=${TORSVIT_FUZZ_SECONDS:-60}
started=$(date +%s)

step() { printf '\n== %s (%ss)\n' "$1" "$(($(date +%s) - started))"; }

step "installing what is missing"
scripts/setup.sh full

step "formatting of the C and C++ sources (clang-format)"
scripts/format.sh --check

step "Win32 build (i686-w64-mingw32) and its tests under wine"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"
ctest --preset win32 -j "$jobs"

step "native build and its tests (compared with the Win32 build's output)"
cmake --preset native -DTORSVIT_WIN32_DIR="$PWD/build/win32" >/dev/null
cmake --build --preset native -j "$jobs"
ctest --preset native -j "$jobs"

step "ASan and UBSan build and its tests"
cmake --preset sanitize -DTORSVIT_WIN32_DIR="$PWD/build/win32" >/dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

step "TSan build: the command's tests (its batch among them) and the context library's"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs" -L "cli|context"

step "the Debian source and binary packages (dpkg-buildpackage), their checks and lintian"
TORSVIT_JOBS=$jobs scripts/deb-build.sh build/deb

step "Release tree: the Windows kit and its checks under wine"
cmake --preset win32-package >/dev/null
cmake --build --preset win32-package -j "$jobs"
ctest --preset win32-package -j "$jobs"
ls -l build/win32-package/tests/install/zip/packages/*.zip

if [ "${TORSVIT_DEB_TRIAL:-1}" != 0 ]; then
  step "the Debian packages installed on this machine, tried and removed"
  scripts/deb-trial.sh build/deb
fi

if [ "$fuzz_seconds" != 0 ] && [ -x scripts/fuzz.sh ]; then
  step "fuzz targets, ${fuzz_seconds}s each"
  scripts/fuzz.sh "$fuzz_seconds"
fi

step "all tests passed"
