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
# Each design's exit status says what both answers gave (0 passes, 1 a
# check failed or the library refused, 3 a check could not be made: the
# worked example's own strength InpTau is no tensile strength for the
# standard's checks). Those are answers, shown here; only a status of 2
# or more than 3 (bad input, a file not written, a crash) fails the job.
design() {
  task=$1
  shift
  echo "== torsvit design --task $task"
  status=0
  build/native/out/torsvit design --task "$task" "$@" || status=$?
  echo "(exit status $status)"
  case $status in
    0 | 1 | 3) ;;
    *) exit "$status" ;;
  esac
}
design examples/worked.json "$@"
echo
design examples/tables.json "$@"
