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

# Four at a time; a file deleted in the work tree but still in the index
# is passed over.
unformatted=$(printf '%s\n' $files | xargs -P 4 -I {} sh -c \
  '[ ! -f "$1" ] || clang-format --style=file "$1" | cmp -s - "$1" || echo "$1"' sh {} | sort)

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
