#!/bin/sh
# SPDX-License-Identifier: MIT
# A developer's check of the tests, not a gate: makes each change listed
# in scripts/mutations.txt in turn (a constant or a comparison of the
# classic calculations, the catalogue walk, the strength lookup, the number
# formats, the standard's verdict and sizing search, and the command's
# reading of tasks and figures), runs the native tests, and lists the
# changes no test notices. A listed survivor with a reason is one that
# cannot change any result; any other survivor asks for a test.
#   scripts/mutate.sh [LIST]        scripts/mutations.txt unless given
#   scripts/mutate.sh --check [LIST] only that each change's text stands
#                                   once in its file of the work tree (no
#                                   build): a refactor that moves the code
#                                   shows here, not in a run an hour long
#   TORSVIT_MUTATE_ONLY=REGEX ...   only the changes to files matching REGEX
#   TORSVIT_JOBS=N ...              N parallel jobs (default: one per core)
# Works on a copy of the committed tree (HEAD) in build/mutate. A change
# that makes a test run for more than five minutes counts as caught.
set -eu
cd "$(dirname "$0")/.."
check=0
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
list=${1:-scripts/mutations.txt}
work=build/mutate
jobs=${TORSVIT_JOBS:-$(nproc 2>/dev/null || echo 2)}
only=${TORSVIT_MUTATE_ONLY:-}
if [ "$check" = 1 ]; then
  exec python3 - "$list" <<'PY'
import re, sys
missing = 0
for n, line in enumerate(open(sys.argv[1], encoding="utf-8"), 1):
    line = line.rstrip("\n")
    if not line or line.startswith("#"):
        continue
    fields = [f.replace("\\|", "|").replace("\\n", "\n") for f in re.split(r"(?<!\\)\|", line)]
    if len(fields) != 4:
        print(f"line {n}: not file|text|replacement|note")
        missing += 1
        continue
    try:
        count = open(fields[0], encoding="utf-8").read().count(fields[1])
    except OSError:
        count = 0
    if count != 1:
        print(f"line {n}: {fields[0]}: found {count} times: {fields[1]}")
        missing += 1
print(f"mutate: {missing} of the listed changes do not match the tree once" if missing else
      "mutate: every listed change matches its file once")
sys.exit(1 if missing else 0)
PY
fi
rm -rf "$work"
mkdir -p "$work/tree"
git archive HEAD | tar -x -C "$work/tree"
cmake -S "$work/tree" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTORSVIT_WERROR=OFF >/dev/null
cmake --build "$work/build" -j "$jobs" >/dev/null
ctest --test-dir "$work/build" -j "$jobs" >/dev/null ||
  { echo "mutate: the tests fail before any change" >&2; exit 1; }

exec python3 - "$list" "$work" "$jobs" "$only" <<'PY'
import os, re, subprocess, sys
listing, work, jobs, only = sys.argv[1:5]
quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
sys.stdout.reconfigure(line_buffering=True)  # each finding as it is made
counts = {"caught": 0, "survived": 0, "listed": 0, "missing": 0}
for line in open(listing, encoding="utf-8"):
    line = line.rstrip("\n")
    if not line or line.startswith("#"):
        continue
    # Fields split on a bar that is not written as \|.
    file, old, new, note = [f.replace("\\|", "|").replace("\\n", "\n")
                            for f in re.split(r"(?<!\\)\|", line)]
    if only and not re.search(only, file):
        continue
    path = os.path.join(work, "tree", file)
    text = open(path, encoding="utf-8").read()
    if text.count(old) != 1:
        counts["missing"] += 1
        print(f"not found once: {file}: {old}")
        continue
    open(path, "w", encoding="utf-8").write(text.replace(old, new))
    passed = (subprocess.run(["cmake", "--build", f"{work}/build", "-j", jobs], **quiet).returncode == 0
              and subprocess.run(["ctest", "--test-dir", f"{work}/build", "-j", jobs, "--timeout", "300"],
                               **quiet).returncode == 0)
    open(path, "w", encoding="utf-8").write(text)
    if not passed:
        counts["caught"] += 1
    elif note.startswith("survives:"):
        counts["listed"] += 1
        print(f"survives as listed: {file}: {old} -> {new} ({note})")
    else:
        counts["survived"] += 1
        print(f"SURVIVES: {file}: {old} -> {new}")
subprocess.run(["cmake", "--build", f"{work}/build", "-j", jobs], **quiet)
print("mutate: {caught} caught, {survived} survived unexpectedly, {listed} survived as listed, "
      "{missing} not found".format(**counts))
sys.exit(1 if counts["survived"] or counts["missing"] else 0)
PY
