#!/bin/sh
# SPDX-License-Identifier: MIT
# The Python package's cost over the raw native call, in one run: builds
# the context library in a Release tree, installs the package with pip into
# a fresh virtual environment (Debian's /usr/bin/python3, offline) and runs
# bench/python_speed.py there (numpy and pandas, for the sweep as columns
# and a design's candidates read as a table, rows design20n and design20c,
# are the system's: Debian's python3-numpy and python3-pandas).
#   scripts/bench_python.sh [REPEATS [ARGUMENTS...]]
# 15 repeats of 2000 calls unless given; the arguments go to the script
# (--sweep-only: the sweep of 10⁴ designs alone, with its goals).
# TORSVIT_BENCH_BUILD names the build folder (build/bench).
set -eu
cd "$(dirname "$0")/.."
repeats=${1:-15}
[ $# -gt 0 ] && shift
build=${TORSVIT_BENCH_BUILD:-build/bench}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target torsvit_context >/dev/null
work=$build/python-bench
rm -rf "$work"
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
cp -R bindings/python "$work/src"
rm -rf "$work/src/torsvit/_native" "$work/src/build"
TORSVIT_NATIVE_DIR=$(cd "$build/out" && pwd) TORSVIT_SOURCE_DIR=$PWD "$work/venv/bin/python" -m pip install --quiet --no-index \
  --no-build-isolation --disable-pip-version-check "$work/src"
script=$PWD/bench/python_speed.py
cd "$work"
exec venv/bin/python "$script" --repeats "$repeats" "$@"
