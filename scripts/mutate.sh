#!/bin/sh
# A developer's check of the tests, not a gate: makes each change listed
# in scripts/mutations.txt in turn (a constant or a comparison of the
# classic calculations, the catalogue walk, the strength lookup and the
# number formats), runs the native tests, and lists the changes no test
# notices. A listed survivor with a reason is one that cannot change any
# result; any other survivor asks for a test.
#   scripts/mutate.sh [LIST]        scripts/mutations.txt unless given
# Works on a copy of the committed tree in build/mutate (HEAD).
set -eu
cd "$(dirname "$0")/.."
list=${1:-scripts/mutations.txt}
work=build/mutate
rm -rf "$work"
mkdir -p "$work/tree"
git archive HEAD | tar -x -C "$work/tree"
cmake -S "$work/tree" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTORSVIT_WERROR=OFF >/dev/null
cmake --build "$work/build" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
ctest --test-dir "$work/build" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null ||
  { echo "mutate: the tests fail before any change" >&2; exit 1; }

caught=0 survived=0 expected=0 missing=0
report=""
while IFS= read -r line; do
  case "$line" in '#'* | '') continue ;; esac
  # Fields split on a bar that is not escaped as \|.
  set -- $(printf '%s' "$line" | sed 's/\\|/\x01/g; s/|/\x02/g' | tr '\002' '\n' | sed 's/ /\x03/g')
  file=$(printf '%s' "$1" | tr '\001\003' '| ')
  from=$(printf '%s' "$2" | tr '\001\003' '| ')
  to=$(printf '%s' "$3" | tr '\001\003' '| ')
  note=$(printf '%s' "${4:-}" | tr '\001\003' '| ')
  target="$work/tree/$file"
  cp "$target" "$target.orig"
  if ! python3 - "$target" "$from" "$to" <<'PY'
import sys
path, old, new = sys.argv[1:4]
text = open(path, encoding="utf-8").read()
if text.count(old) != 1:
    sys.exit(1)
open(path, "w", encoding="utf-8").write(text.replace(old, new))
PY
  then
    report="$report
not found: $file: $from"
    missing=$((missing + 1))
    mv "$target.orig" "$target"
    continue
  fi
  if cmake --build "$work/build" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null 2>&1 &&
    ctest --test-dir "$work/build" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null 2>&1; then
    case "$note" in
      survives:*)
        expected=$((expected + 1))
        report="$report
survives as listed: $file: $from -> $to ($note)" ;;
      *)
        survived=$((survived + 1))
        report="$report
SURVIVES: $file: $from -> $to" ;;
    esac
  else
    caught=$((caught + 1))
  fi
  mv "$target.orig" "$target"
  touch "$target"
done <"$list"
printf '%s\n\n' "$report"
echo "mutate: $caught caught, $survived survived unexpectedly, $expected survived as listed, $missing not found"
[ "$survived" -eq 0 ] && [ "$missing" -eq 0 ]
