#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the Debian packages scripts/deb-build.sh made on this machine
# with dpkg -i, tries them as a user would, purges them and checks that
# nothing of them is left:
#   torsvit --version (a release build reading /usr/share/torsvit/tables),
#   man torsvit, man 3 torsvit, C programs built with pkg-config and with
#   find_package against both libraries, a design by the installed command,
#   and Debian's python3: import torsvit (the library found through the
#   loader), its metadata, its byte-compiled files made and removed.
# Needs root or sudo without a password; skips (and says so) otherwise, or
# when a torsvit package is installed already (it is left alone).
#   scripts/deb-trial.sh [PACKAGE-FOLDER]   (default build/deb)
set -eu
cd "$(dirname "$0")/.."
debs=${1:-build/deb}
packages="libtorsvit1 libtorsvitctx1 libtorsvit-dev torsvit-data torsvit python3-torsvit"

if [ "$(id -u)" -eq 0 ]; then
  sudo=""
elif sudo -n true 2>/dev/null; then
  sudo="sudo"
else
  echo "deb-trial: skipped: installing packages needs root or sudo"
  exit 0
fi
for p in $packages; do
  case "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)" in
    *" installed")
      echo "deb-trial: skipped: $p is installed on this machine already"
      exit 0 ;;
  esac
done
files=""
for p in $packages; do
  files="$files $(ls "$debs/${p}_"*.deb)"
done
upstream=$(dpkg-deb -f "$(ls "$debs"/torsvit_*.deb)" Version)
upstream=${upstream%-*}
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

# dpkg waits for no lock of its own: another installation on the machine
# is waited for here, up to 15 minutes.
dpkg_locked() {
  tries=0
  while ! out=$($sudo "$@" 2>&1); do
    case "$out" in
      *lock*) tries=$((tries + 1)); [ $tries -lt 180 ] || break; sleep 5 ;;
      *) echo "$out" >&2; return 1 ;;
    esac
  done
  echo "$out"
}

scratch=$(mktemp -d)
installed=0
cleanup() {
  # shellcheck disable=SC2086 # one word a package
  if [ $installed = 1 ]; then dpkg_locked dpkg --purge $packages >/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# Every path the packages hold, to look for after the removal.
for deb in $files; do
  dpkg-deb -c "$deb" | awk '{print substr($6, 2)}'
done | sort -u >"$scratch/paths"

echo "deb-trial: dpkg -i$files"
installed=1
# shellcheck disable=SC2086 # one word a file
dpkg_locked dpkg -i $files

version=$(torsvit --version)
echo "$version"
echo "$version" | head -n 1 | grep -qx "torsvit $upstream"
echo "$version" | grep -qx 'build type: Release'
echo "$version" | grep -qx 'tables: /usr/share/torsvit/tables/'

for page in 1 3; do
  MANWIDTH=80 man "$page" torsvit >"$scratch/man$page.txt" 2>"$scratch/man$page.err"
  [ ! -s "$scratch/man$page.err" ] || { cat "$scratch/man$page.err" >&2; exit 1; }
  grep -q SYNOPSIS "$scratch/man$page.txt"
  echo "deb-trial: man $page torsvit: $(head -n 1 "$scratch/man$page.txt" | tr -s ' ')"
done
# The context library's pages: a page of its own and a function's link to
# the page of its group.
for name in torsvit_context_new torsvit_os_error; do
  MANWIDTH=80 man 3 "$name" >"$scratch/$name.txt" 2>"$scratch/$name.err"
  [ ! -s "$scratch/$name.err" ] || { cat "$scratch/$name.err" >&2; exit 1; }
  grep -q "$name" "$scratch/$name.txt"
  echo "deb-trial: man 3 $name: $(head -n 1 "$scratch/$name.txt" | tr -s ' ')"
done

# Host programs built as the README says, run from an empty folder with
# no library path: the loader finds the libraries, they find the tables.
mkdir "$scratch/run"
consumer=tests/install/consumer
# The include and library folders are the system's own: no flag for them.
flags=$(pkg-config --cflags --libs torsvit | xargs)
[ "$flags" = "-ltorsvit" ] || { echo "deb-trial: pkg-config torsvit gives '$flags'" >&2; exit 1; }
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror "-I$consumer" "$consumer/consumer.c" \
  -DTORSVIT_EXPECTED_VERSION="\"$(pkg-config --modversion torsvit)\"" \
  $(pkg-config --cflags --libs torsvit) -lm -o "$scratch/consumer"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror "-I$consumer" "$consumer/ctx_consumer.c" \
  $(pkg-config --cflags --libs torsvitctx) -pthread -o "$scratch/ctx_consumer"
cmake -S "$consumer" -B "$scratch/cmake" -G Ninja >/dev/null
cmake --build "$scratch/cmake" >/dev/null
for program in "$scratch/consumer" "$scratch/ctx_consumer" "$scratch/cmake/consumer" \
  "$scratch/cmake/ctx_consumer"; do
  (cd "$scratch/run" && env -u LD_LIBRARY_PATH "$program")
done
(cd "$scratch/run" && torsvit design --task "$OLDPWD/examples/worked.json" | head -n 5)

# Debian's own python3, which imports from /usr/lib/python3/dist-packages;
# the package names no folder of an architecture, the loader finds the
# library.
site=/usr/lib/python3/dist-packages
ls "$site"/torsvit/__pycache__/__init__.cpython-*.pyc >/dev/null
(cd "$scratch/run" && env -u LD_LIBRARY_PATH -u PYTHONPATH /usr/bin/python3 -c '
import importlib.metadata, os, sys, torsvit
r = torsvit.design(M1=500, M2=1000, AngleN=90, D1=20, rGhd=1000, E=200000, Ro=7850,
                   Clearance=0.5, Klass_Spring=1, Typ_Spring=1, ScrolBarNs=3)
maps = open("/proc/self/maps").read()
lib = "/usr/lib/" + sys.argv[1] + "/libtorsvitctx.so." + sys.argv[2]
meta = importlib.metadata.version("torsvit")
print("python3:", torsvit.__version__, "metadata", meta, len(r.candidates), "candidates")
assert r.candidates and not r.warnings, r
assert meta == sys.argv[2] and torsvit.__version__ == sys.argv[2]
assert lib in maps, "the library is not " + lib
' "$triplet" "$upstream")
rmdir "$scratch/run"

echo "deb-trial: dpkg --purge $packages"
# shellcheck disable=SC2086
dpkg_locked dpkg --purge $packages
installed=0
left=""
while read -r path; do
  [ "$path" != "" ] || continue
  case "$path" in
    # The system's own folders stay.
    / | /usr/ | /usr/bin/ | /usr/include/ | /usr/lib/ | /usr/lib/*-linux-gnu/ | /usr/share/ | \
      /usr/share/doc/ | /usr/share/man/ | /usr/share/man/man? | /usr/share/man/man?/ | \
      /usr/lib/*-linux-gnu/pkgconfig/ | /usr/lib/*-linux-gnu/cmake/ | /usr/share/lintian/ | \
      /usr/share/lintian/overrides/ | /usr/lib/debug/ | /usr/lib/debug/.build-id/ | \
      /usr/lib/python3/ | /usr/lib/python3/dist-packages/) continue ;;
  esac
  # A folder other packages share (the shells' completion folders) stays
  # while they hold files in it or own it; only an empty one no package
  # owns would be ours left behind.
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    if [ -n "$(ls -A "$path")" ] || dpkg-query -S "${path%/}" >/dev/null 2>&1; then continue; fi
  fi
  if [ -e "$path" ] || [ -L "$path" ]; then left="$left $path"; fi
done <"$scratch/paths"
# Nor what the maintainer scripts made (the byte-compiled files).
for made in "$site/torsvit" /usr/share/torsvit; do
  if [ -e "$made" ]; then left="$left $made"; fi
done
if [ -n "$left" ]; then
  echo "deb-trial: dpkg --purge left:$left" >&2
  exit 1
fi
for p in $packages; do
  case "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)" in
    "" | *not-installed) ;;
    *) echo "deb-trial: $p is still known to dpkg: $(dpkg-query -W -f='${Status}' "$p")" >&2; exit 1 ;;
  esac
done
echo "deb-trial: the packages installed, worked and left nothing behind"
