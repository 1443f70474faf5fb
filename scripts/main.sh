#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the native library (libtorsvit.so) and the torsvit command
# (installing what is missing) and designs two springs on the shipped
# tables: the worked example (its strength given, the wires from the
# shipped catalogue) and the same task with the strength read from the
# shipped strength tables.
set -eu
cd "$(dirname "$0")/.."

scripts/setup.sh native
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc 2>/dev/null || echo 2)" --target torsvit torsvit_cli torsvit_tables
echo "== torsvit design --task examples/worked.json"
build/native/out/torsvit design --task examples/worked.json "$@"
echo
echo "== torsvit design --task examples/tables.json"
build/native/out/torsvit design --task examples/tables.json "$@"
