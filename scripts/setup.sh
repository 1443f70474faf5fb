#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what this machine lacks to build and test torsvit (Debian).
#   scripts/setup.sh          everything: native and Win32 builds, wine, the
#                             sanitizer and fuzz runtimes, the test tools,
#                             the manual page and Debian packaging tools
#   scripts/setup.sh native   only what the native library and command need
# Says what it installs; does nothing when everything is there.
set -eu

native="cmake ninja-build g++ libgtest-dev libgmock-dev googletest nlohmann-json3-dev libcli11-dev
        pkg-config libsimdjson-dev libdxflib-dev libcairo2-dev
        libocct-data-exchange-dev libocct-modeling-algorithms-dev libjs-three"
full="$native clang clang-format libclang-rt-14-dev libbenchmark-dev g++-mingw-w64-i686 gcc-multilib g++-multilib
      wine wine32:i386 locales python3 python3-dbf strace fp-compiler chromium pkg-config file zip
      python3-pytest python3-setuptools python3-venv python3-pip python3-wheel
      python3-numpy python3-pandas python3-pint mypy
      dpkg-dev binutils lintian pandoc man-db groff gzip llvm lld xz-utils
      debhelper dh-python python3-all pybuild-plugin-pyproject hyperfine ltrace
      python3-selenium chromium-driver python3-jsonschema bash-completion zsh fish
      python3-ezdxf poppler-utils librsvg2-bin"

case "${1:-full}" in
  native) wanted=$native ;;
  full) wanted=$full ;;
  *) echo "usage: scripts/setup.sh [native|full]" >&2; exit 2 ;;
esac

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi

missing=""
for pkg in $wanted; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  case "$status" in
    *" installed") ;;
    *) missing="$missing $pkg" ;;
  esac
done

# A locale whose decimal separator is a comma, so the tests can show that
# tables and saved files read and write the same under it; and one whose
# separator is two bytes in UTF-8 (U+066B), which a saved file must not cut.
comma_locale() {
  [ "$wanted" = "$full" ] || return 0
  for name in de_DE ps_AF; do
    if ! locale -a 2>/dev/null | grep -qi "^$name\.utf-\?8\$"; then
      echo "setup: making the locale $name.UTF-8"
      $sudo localedef -i $name -f UTF-8 $name.UTF-8
    fi
  done
}

if [ -z "$missing" ]; then
  echo "setup: everything needed is installed"
  comma_locale
  exit 0
fi

case "$missing" in
  *:i386*)
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
      echo "setup: adding the i386 architecture (for wine32)"
      $sudo dpkg --add-architecture i386
    fi ;;
esac

echo "setup: installing:$missing"
$sudo apt-get -o DPkg::Lock::Timeout=900 update -q
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -q \
  $missing
comma_locale
