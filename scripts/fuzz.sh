#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets (clang, ASan, UBSan) and runs each of them for
# the given number of seconds, all at once, each on a scratch copy of its
# committed seeds and of the inputs that once broke something, so that the
# seeds in the repository stay as small as they were. Fails when a target
# finds anything: a crash, a sanitizer report, a broken check, a leak, a slow
# input or one that takes too much memory.
#   scripts/fuzz.sh SECONDS            every target
#   scripts/fuzz.sh SECONDS dbf save   only these (dbf, input, save, load, command,
#                                     context, http)
# TORSVIT_FUZZ_BUILD names the build folder (build/fuzz); the inputs that
# broke something are kept in <build>/findings/<target>/. Once the fault is
# fixed, copy such an input to fuzz/regressions/<target>/: ctest then runs it
# as a plain test.
set -eu
cd "$(dirname "$0")/.."

usage() { echo "usage: scripts/fuzz.sh SECONDS [dbf|input|save|load|command|context|http]..." >&2; exit 2; }
[ $# -ge 1 ] || usage
seconds=$1
shift
case "$seconds" in '' | *[!0-9]*) usage ;; esac
targets=${*:-dbf input save load command context http}
for t in $targets; do
  case "$t" in dbf | input | save | load | command | context | http) ;; *) usage ;; esac
done

for tool in clang clang++ cmake ninja; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "fuzz: $tool is missing (scripts/setup.sh installs it)" >&2
    exit 1
  fi
done

build=${TORSVIT_FUZZ_BUILD:-build/fuzz}
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTORSVIT_FUZZ=ON -DTORSVIT_CLI=OFF -DTORSVIT_WERROR=ON >/dev/null
names=""
for t in $targets; do names="$names torsvit_fuzz_$t"; done
# shellcheck disable=SC2086
cmake --build "$build" -j "$jobs" --target $names

work=$(mktemp -d "${TMPDIR:-/tmp}/torsvit-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# One input may take at most 10 s and 2 GB: a table header that makes the
# library work for what it claims rather than for what the file holds shows
# as a slow unit, not as a run that never ends.
for t in $targets; do
  mkdir -p "$work/$t" "$build/findings/$t"
  cp fuzz/corpus/"$t"/* "$work/$t/"
  if [ -d fuzz/regressions/"$t" ]; then cp fuzz/regressions/"$t"/* "$work/$t/"; fi
  "$build/out/torsvit_fuzz_$t" "$work/$t" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/findings/$t/" \
    >"$work/$t.log" 2>&1 &
  echo $! >"$work/$t.pid"
done

failed=0
for t in $targets; do
  if wait "$(cat "$work/$t.pid")"; then rc=0; else rc=$?; fi
  log=$work/$t.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  added=$(sed -n 's/^stat::new_units_added: *//p' "$log" | tail -n 1)
  kept=$(find "$build/findings/$t" -type f -newer "$work/$t.pid" | wc -l)
  if [ "$rc" -eq 0 ] && [ "$kept" -eq 0 ]; then
    echo "fuzz $t: ${runs:-?} inputs (${rate:-?}/s), ${added:-0} new in the scratch corpus, no findings"
  else
    failed=1
    echo "fuzz $t: FAILED (exit $rc) after ${runs:-?} inputs; findings in $build/findings/$t:" >&2
    find "$build/findings/$t" -type f -newer "$work/$t.pid" >&2
    grep -E 'ERROR|SUMMARY|check failed|runtime error|Timeout|out-of-memory' "$log" | head -n 20 >&2
  fi
done
exit "$failed"
