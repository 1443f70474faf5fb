#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the Debian packages of the package tree (preset package,
# made by its tests) on this machine with dpkg -i, tries them as a user
# would, removes them with dpkg -r and checks that nothing of them is left:
#   torsvit --version, man torsvit, man 3 torsvit, a C program built with
#   pkg-config torsvit, a design by the installed command, import torsvit.
# Needs root or sudo without a password; skips (and says so) otherwise, or
# when a torsvit package is installed already (it is left alone).
#   scripts/deb-trial.sh [PACKAGE-FOLDER]
set -eu
cd "$(dirname "$0")/.."
debs=${1:-build/package/tests/install/deb/packages}
packages="libtorsvit1 libtorsvit-dev torsvit python3-torsvit"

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
  deb=$(ls "$debs/${p}_"*.deb)
  files="$files $deb"
done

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
  if [ $installed = 1 ]; then dpkg_locked dpkg -r $packages >/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# Every path the packages hold, to look for after the removal.
for deb in $files; do
  dpkg-deb -c "$deb" | awk '{print substr($6, 2)}'
done | sort -u >"$scratch/paths"

echo "deb-trial: dpkg -i$files"
installed=1
dpkg_locked dpkg -i $files

version=$(torsvit --version)
echo "$version"
echo "$version" | head -n 1 | grep -q '^torsvit [0-9][0-9]*\.[0-9][0-9]*\.[0-9][0-9]*$'
echo "$version" | grep -q '^build type: Release$'

for page in 1 3; do
  MANWIDTH=80 man "$page" torsvit >"$scratch/man$page.txt" 2>"$scratch/man$page.err"
  [ ! -s "$scratch/man$page.err" ] || { cat "$scratch/man$page.err" >&2; exit 1; }
  grep -q SYNOPSIS "$scratch/man$page.txt"
  echo "deb-trial: man $page torsvit: $(head -n 1 "$scratch/man$page.txt" | tr -s ' ')"
done

# A host program built as its README says, run from an empty folder.
mkdir "$scratch/run"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror -Itests/install/consumer tests/install/consumer/consumer.c \
  -DTORSVIT_EXPECTED_VERSION="\"$(pkg-config --modversion torsvit)\"" \
  $(pkg-config --cflags --libs torsvit) -lm -o "$scratch/consumer"
(cd "$scratch/run" && env -u LD_LIBRARY_PATH "$scratch/consumer")
(cd "$scratch/run" && torsvit design --task "$OLDPWD/examples/worked.json" | head -n 5)
# Debian's own python3, which imports from /usr/lib/python3/dist-packages.
(cd "$scratch/run" && /usr/bin/python3 -c 'import torsvit; r = torsvit.design(M1=500, M2=1000, AngleN=90, D1=20, rGhd=1000, E=200000, Ro=7850, Clearance=0.5, Klass_Spring=1, Typ_Spring=1, ScrolBarNs=3); print("python3:", torsvit.__version__, len(r.candidates), "candidates"); assert r.candidates and not r.warnings')
rmdir "$scratch/run"

echo "deb-trial: dpkg -r $packages"
dpkg_locked dpkg -r $packages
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
  if [ -e "$path" ] || [ -L "$path" ]; then left="$left $path"; fi
done <"$scratch/paths"
if [ -n "$left" ]; then
  echo "deb-trial: dpkg -r left:$left" >&2
  exit 1
fi
for p in $packages; do
  case "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)" in
    "" | *not-installed) ;;
    *) echo "deb-trial: $p is still known to dpkg: $(dpkg-query -W -f='${Status}' "$p")" >&2; exit 1 ;;
  esac
done
echo "deb-trial: the packages installed, worked and left nothing behind"
