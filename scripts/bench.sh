#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds a Release tree and measures each of the library's calls against
# its file-system floor, the bare open, read and close of the tables the
# call needs (for the save: the bare writing of its file), in one run of
# one program. Prints, per call, the median time of the call and of its
# floor and their ratio, then the system calls one call makes (strace -c -f
# over a fixed number of calls, less a run of none, divided by that number)
# in all and per table it reads, one design call against wire catalogues
# of 50, 500 and 5000 records, and last the batch per task beside the
# library call (in-process over prepared lines, and the whole command
# over a file of 10,000 tasks on one core), and the calls on tables kept;
# then the context library: its verification, which keeps the tables and
# looks at their files' stamps, beside the classic one, and a save into a
# folder of 10,000 files beside one into an empty folder; last the start of
# one-shot commands (--version, verify --task, size) beside an empty C++
# program's, by hyperfine in one run.
#   scripts/bench.sh [REPETITIONS]     15 repetitions unless given
# TORSVIT_BENCH_BUILD names the build folder (build/bench);
# TORSVIT_BENCH_CALLS the number of calls strace counts over (2000);
# TORSVIT_BENCH_STARTS the runs of each command hyperfine times (300).
set -eu
cd "$(dirname "$0")/.."

usage() { echo "usage: scripts/bench.sh [REPETITIONS]" >&2; exit 2; }
[ $# -le 1 ] || usage
repetitions=${1:-15}
case "$repetitions" in '' | *[!0-9]* | 0) usage ;; esac
build=${TORSVIT_BENCH_BUILD:-build/bench}
calls=${TORSVIT_BENCH_CALLS:-2000}
starts=${TORSVIT_BENCH_STARTS:-300}

for tool in cmake ninja strace python3 hyperfine c++; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "bench: $tool is missing (scripts/setup.sh installs it)" >&2
    exit 1
  fi
done

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target torsvit_bench torsvit_count_calls torsvit_bench_batch \
  torsvit_bench_context torsvit_bench_serve torsvit_cli >/dev/null
out=$build/out
if [ ! -x "$out/torsvit_bench" ]; then
  echo "bench: no torsvit_bench in $out (is Google Benchmark installed? scripts/setup.sh)" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

"$out/torsvit_bench" --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true --benchmark_min_time=0.05 \
  --benchmark_enable_random_interleaving=true \
  --benchmark_out="$work/times.json" --benchmark_out_format=json >/dev/null

"$out/torsvit_bench_batch" --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true \
  --benchmark_out="$work/batch.json" --benchmark_out_format=json >/dev/null

"$out/torsvit_bench_context" --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true --benchmark_min_time=0.05 \
  --benchmark_enable_random_interleaving=true \
  --benchmark_out="$work/context.json" --benchmark_out_format=json >/dev/null

# System calls of every call: a run of none first, so that what the
# program costs to start and end drops out of the difference.
for call in $("$out/torsvit_count_calls" --list); do
  for n in 0 "$calls"; do
    strace -c -f -o "$work/$call.$n" "$out/torsvit_count_calls" "$call" "$n"
  done
  "$out/torsvit_count_calls" --tables "$call" >"$work/$call.tables"
done

python3 - "$work" "$calls" "$($out/torsvit_count_calls --list)" <<'EOF'
import json, sys

work, calls, names = sys.argv[1], int(sys.argv[2]), sys.argv[3].split()
# Per benchmark: the median over the repetitions of the call's mean time,
# of its floor's, and of the ratio of the two within each repetition.
medians = {}
for b in json.load(open(f"{work}/times.json"))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        unit = {"ns": 1e-3, "us": 1, "ms": 1e3}[b["time_unit"]]
        name = b["run_name"].removesuffix("/manual_time")
        medians[name] = (b["real_time"] * unit, b["floor_us"], b["ratio"])

def syscalls(path):
    """Calls by system call name, from the summary strace -c writes."""
    counts = {}
    for line in open(path):
        f = line.split()
        # % time, seconds, usecs/call, calls, [errors,] name
        if len(f) >= 5 and f[0][0].isdigit() and f[-1] != "total":
            counts[f[-1]] = int(f[3])
    return counts

print("times: medians of the repetitions, in microseconds; call and floor made in turns,")
print("ratio: the median of call/floor over the repetitions")
print(f"{'call':18} {'call':>10} {'floor':>10} {'ratio':>6}   "
      f"{'syscalls/call':>13} {'tables':>6} {'per table':>9}   which (per call)")
worst = 0
for name in names:
    call, floor, ratio = medians[f"pair/{name}"]
    before, after = syscalls(f"{work}/{name}.0"), syscalls(f"{work}/{name}.{calls}")
    made = {k: (after.get(k, 0) - before.get(k, 0)) / calls for k in after}
    made = {k: v for k, v in made.items() if v > 0}
    total = sum(made.values())
    tables = int(open(f"{work}/{name}.tables").read())
    per_table = f"{total / tables:9.2f}" if tables else f"{'-':>9}"
    which = ", ".join(f"{k} {v:g}" for k, v in sorted(made.items(), key=lambda kv: -kv[1]))
    worst = max(worst, ratio)
    print(f"{name:18} {call:10.2f} {floor:10.2f} {ratio:6.2f}   "
          f"{total:13.2f} {tables:6} {per_table}   {which}")
print(f"worst ratio {worst:.2f}")

print()
print("one design call (projekt_twenty) against the size of the wire catalogue")
print(f"{'records':>8} {'call us':>10} {'floor us':>10} {'call-floor':>10} {'per record':>11} {'x 50':>6}")
base = None
for n in (50, 500, 5000):
    call, floor, _ = medians[f"scale/projekt_twenty/{n}"]
    base = base or call
    print(f"{n:8} {call:10.2f} {floor:10.2f} {call - floor:10.2f} {(call - floor) / n * 1e3:8.1f} ns "
          f"{call / base:6.2f}")
EOF

python3 - "$work/batch.json" <<'EOF'
import json, sys

# Medians over the repetitions of each benchmark's time per task.
medians = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        unit = {"ns": 1e-3, "us": 1, "ms": 1e3}[b["time_unit"]]
        medians[b["run_name"].split("/iterations")[0]] = b["real_time"] * unit

print()
print("the batch per task beside the library call (medians, microseconds per task);")
print("kept: the same calls with the tables kept, the calculation alone")
print(f"{'task':8} {'library':>9} {'kept':>9} {'batch':>9} {'command':>9} "
      f"{'batch/lib':>10} {'batch/kept':>11} {'command/lib':>12} {'command/kept':>13}")
for task in ("design", "verify"):
    lib, kept, batch, command = (medians[f"{k}/{task}"] for k in ("library", "kept", "batch", "command"))
    print(f"{task:8} {lib:9.2f} {kept:9.2f} {batch:9.2f} {command:9.2f} "
          f"{batch / lib:10.2f} {batch / kept:11.2f} {command / lib:12.2f} {command / kept:13.2f}")
print("a line with --fields Dpr1 (no figure of the standard block) beside the full one:")
for task in ("design", "verify"):
    fields = medians[f"batch_fields_Dpr1/{task}"]
    print(f"{task:8} {fields:9.2f} µs, {fields / medians[f'batch/{task}']:.2f} of the full line, "
          f"{fields / medians[f'kept/{task}']:.2f}× the calculation with tables kept")
EOF

# The server under keep-alive load beside a bare server of the same HTTP
# code answering the same bytes, both in one run (its own medians).
echo
"$out/torsvit_bench_serve" --rounds "$repetitions"
"$out/torsvit_bench_serve" --rounds "$repetitions" --path /api/verify --task examples/verify.json
# A sizing answer of 200 springs (1 MB of JSON) from a narrow search: the
# writing of the document, more than the search, is what it measures; one
# client, as the sizing's few workers refuse more.
"$out/torsvit_bench_serve" --rounds "$repetitions" --path /api/size --task bench/size-list.json \
  --clients 1

python3 - "$work/context.json" <<'EOF'
import json, sys

# Per pair: the medians over the repetitions of each side's time and of
# the ratio of the two within each repetition.
medians = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        unit = {"ns": 1e-3, "us": 1, "ms": 1e3}[b["time_unit"]]
        name = b["run_name"].removesuffix("/manual_time")
        medians[name] = (b["real_time"] * unit, b["other_us"], b["ratio"])

print()
print("the context library (medians, microseconds), each pair in turns")
kept, classic, ratio = medians["context/verify_kept_vs_classic"]
print(f"verify, tables kept  {kept:9.2f}   classic (reads them) {classic:9.2f}   ratio {ratio:5.2f}")
crowded, empty, ratio = medians["context/save_10000_files_vs_empty"]
print(f"save, 10,000 files   {crowded:9.2f}   empty folder         {empty:9.2f}   ratio {ratio:5.2f}")
EOF

# The start of a one-shot command beside that of an empty C++ program,
# which loads the C++ run-time as every C++ program does (--no-as-needed
# keeps libstdc++ and libm, which an empty main would not ask for).
printf 'int main() { return 0; }\n' >"$work/empty.cpp"
c++ -O2 "$work/empty.cpp" -Wl,--no-as-needed -lstdc++ -lm -o "$work/empty"
# A size refused by its limit has done all but the search: read its task
# and tables and counted the combinations (exit status 2, checked here, as
# hyperfine is told to take any status).
refused="$out/torsvit size --task examples/size-hinge.json --max-combinations 1"
# Each answers: 0, 1 (the library's code) or 3 (the verdict could not be
# checked, as the verify example's has no tensile strength) is an answer;
# 2 and the others are a failure.
for command in "$out/torsvit --version" "$out/torsvit verify --task examples/verify.json" \
  "$out/torsvit size --task examples/size-hinge.json"; do
  status=0
  $command >/dev/null || status=$?
  case "$status" in
    0 | 1 | 3) ;;
    *) echo "bench: $command failed (exit status $status)" >&2; exit 1 ;;
  esac
done
status=0
$refused >/dev/null 2>&1 || status=$?
[ "$status" = 2 ] || { echo "bench: $refused gave $status, not 2" >&2; exit 1; }
hyperfine --shell=none --ignore-failure --style none --warmup 20 --runs "$starts" \
  --export-json "$work/starts.json" "$work/empty" "$out/torsvit --version" \
  "$out/torsvit verify --task examples/verify.json" "$refused" \
  "$out/torsvit size --task examples/size-hinge.json" >/dev/null 2>&1
python3 - "$work/starts.json" "$work/empty" <<'EOF'
import json, sys

results = json.load(open(sys.argv[1]))["results"]
empty = next(r["median"] for r in results if r["command"] == sys.argv[2]) * 1e3
print()
print("start-up (hyperfine, one run, medians in milliseconds); size --max-combinations 1 is")
print("refused before its search, size alone includes it")
print(f"{'command':66} {'median':>8} {'- empty':>8}")
for r in results:
    name = "an empty C++ program" if r["command"] == sys.argv[2] else r["command"].split("/out/")[-1]
    median = r["median"] * 1e3
    print(f"{name:66} {median:8.3f} {median - empty:8.3f}")
EOF
