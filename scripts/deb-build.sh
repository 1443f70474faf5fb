#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Debian source package and the binary packages from a copy of
# this checkout (its tracked files as they are now), so that the checkout
# stays clean, then checks them: the versions agree, lintian finds no
# error or warning on the source package nor on any binary one, and the
# packages hold what they should (tests/install/check_packages.cmake).
#   scripts/deb-build.sh [OUT]   OUT: build/deb (default)
# Leaves the .dsc, the .deb and .ddeb files and the .changes in OUT.
# Runs as any user (Rules-Requires-Root: no).
set -eu
cd "$(dirname "$0")/.."
top=$PWD
out=${1:-build/deb}
case "$out" in /*) ;; *) out=$top/$out ;; esac
jobs=${TORSVIT_JOBS:-$(nproc 2>/dev/null || echo 2)}

# One version everywhere: the project's and the Debian changelog's upstream
# part (the Python package takes the project's, from CMakeLists.txt when it
# is built and from its library when it runs).
project=$(sed -n 's/^project(torsvit VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
debian=$(dpkg-parsechangelog -l debian/changelog -S Version)
upstream=${debian%-*}
if [ "$project" != "$upstream" ]; then
  echo "deb-build: the versions disagree: CMakeLists.txt $project, debian/changelog" \
    "$debian" >&2
  exit 1
fi
echo "deb-build: torsvit $debian"

rm -rf "$out"
src=$out/torsvit-$upstream
mkdir -p "$src"
# The files of the checkout as the working tree has them, tracked or not
# yet (ignored ones left out; a file deleted but not
# yet committed is left out).
# shellcheck disable=SC2016 # the inner shell expands them
git ls-files -z --cached --others --exclude-standard | xargs -0 sh -c 'for f; do [ -e "$f" ] || [ -L "$f" ] && printf "%s\0" "$f"; done' sh |
  tar --null -T - -cf - | tar -xf - -C "$src"

# The upstream tarball is the tree without debian/, with the time stamps
# of the last commit, so two builds of one commit give the same bytes.
stamp=$(git log -1 --format=%ct 2>/dev/null || date +%s)
tar -C "$out" --exclude="torsvit-$upstream/debian" --sort=name --owner=0 --group=0 \
  --numeric-owner --mtime="@$stamp" -cf - "torsvit-$upstream" |
  xz -6 -T1 >"$out/torsvit_$upstream.orig.tar.xz"

echo "deb-build: the source package"
(cd "$out" && dpkg-source -b "torsvit-$upstream")

echo "deb-build: the binary packages"
# With the system's own programs only: pybuild builds for every python3
# Debian has, which a python earlier on the PATH would stand in for.
(cd "$src" && PATH=/usr/sbin:/usr/bin:/sbin:/bin \
  DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc -b)
# dpkg-buildpackage leaves the tree it built in as it found it.
rm -rf "$src"

arch=$(dpkg --print-architecture)
changes=$out/torsvit_${debian}_$arch.changes
echo "deb-build: lintian"
cmake -DLINTIAN="$(command -v lintian)" -DPACKAGES="$out/torsvit_$debian.dsc;$changes" \
  -P tests/install/check_lintian.cmake
cmake -DWORK="$out/check" -DPACKAGES="$out" -DVERSION="$debian" -DUPSTREAM="$upstream" \
  -P tests/install/check_packages.cmake
ls -l "$out"/*.deb
