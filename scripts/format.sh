#!/bin/sh
# SPDX-License-Identifier: MIT
# Formats the C and C++ sources and headers of the tree with clang-format
# and the tree's .clang-format (Debian's clang-format 14 is the one the
# tree is formatted with: another version may break lines elsewhere).
#   scripts/format.sh           formats the files that need it, in place
#   scripts/format.sh --check   lists the files that need it; fails if any
# The files: those git knows (tracked, or new and not ignored) ending in
# .c, .cc, .cpp, .h or .hpp. Not tests/standard/standard_cases.inc and the
# like: a generated table is written as its generator prints it.
set -eu
cd "$(dirname "$0")/.."
check=0
case "${1:-}" in
  --check) check=1 ;;
  "") ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac
if ! command -v clang-format >/dev/null 2>&1; then
  echo "format: clang-format is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files --cached --others --exclude-standard -- \
    '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
else
  files=$(find . \( -path ./build -o -path ./.git \) -prune -o -type f \
    \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) -print |
    sed 's|^\./||')
fi

unformatted=""
for f in $files; do
  [ -f "$f" ] || continue  # deleted in the work tree, not yet in the index
  if ! clang-format --style=file "$f" | cmp -s - "$f"; then
    unformatted="$unformatted $f"
  fi
done

if [ -z "$unformatted" ]; then
  exit 0
fi
if [ "$check" = 1 ]; then
  echo "format: these files are not as clang-format writes them (scripts/format.sh formats them):" >&2
  for f in $unformatted; do echo "  $f" >&2; done
  exit 1
fi
for f in $unformatted; do
  clang-format --style=file -i "$f"
  echo "formatted $f"
done
