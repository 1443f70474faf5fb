#!/bin/sh
# Builds the native library and the torsvit command (installing what is
# missing) and designs the worked-example spring on the shipped tables.
set -eu
cd "$(dirname "$0")/.."

scripts/setup.sh native
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc 2>/dev/null || echo 2)" --target torsvit_cli torsvit_tables
build/native/out/torsvit design --task examples/worked.json "$@"
