#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a Windows test program under wine in a private prefix.
#   wine-run.sh PREFIX WINE PROGRAM [ARGS...]
# The prefix is made on first use; a lock keeps test programs started in
# parallel from making it twice. Wine's own chatter is silenced and no
# window can appear: with no display a message box returns at once
# (TORSVIT_WINE_DISPLAY=1 keeps $DISPLAY, e.g. to watch under Xvfb).
set -eu
prefix=$1
wine=$2
shift 2

export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
# No offer to install Mono or Gecko: the tests need neither.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if [ "${TORSVIT_WINE_DISPLAY:-0}" != 1 ]; then
  unset DISPLAY WAYLAND_DISPLAY
fi

if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
      echo "wine-run: making the wine prefix $prefix (once)" >&2
      "$(dirname "$wine")/wineboot" -i >/dev/null 2>&1 || "$wine" wineboot -i >/dev/null 2>&1
      "$(dirname "$wine")/wineserver" -w 2>/dev/null || true
    fi
  ) 9>"$prefix.lock"
fi

# Wine spells file names in the Unix locale's character set: under a
# non-UTF-8 locale (or one that is not installed) a Cyrillic name comes out
# as question marks. A test that sets its own locale keeps it.
case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
  *.UTF-8 | *.utf8 | *.UTF8 | *.utf-8) ;;
  *) export LC_ALL=C.UTF-8 ;;
esac

exec "$wine" "$@"
