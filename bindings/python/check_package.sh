#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the package as a user would, into a fresh virtual environment
# with pip (offline: Debian's setuptools through --system-site-packages),
# and runs its tests from a folder that has nothing to do with the sources.
#   check_package.sh PYTHON NATIVE_DIR WORK [pytest arguments...]
# PYTHON is Debian's interpreter (/usr/bin/python3: another one earlier on
# the PATH lacks Debian's setuptools and pytest). NATIVE_DIR holds the built
# context library and the shipped tables. WORK is emptied first. The sources
# are copied there, so that building the package writes nothing into them.
set -eu
python=$1 native=$2 work=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work"
mkdir -p "$work/src" "$work/elsewhere"
cp -R "$here/pyproject.toml" "$here/setup.py" "$here/README.md" "$here/torsvit" "$work/src/"
rm -rf "$work/src/torsvit/_native" "$work/src/torsvit/__pycache__"
"$python" -m venv --system-site-packages "$work/venv"
TORSVIT_NATIVE_DIR=$native "$work/venv/bin/python" -m pip install --quiet --no-index \
  --no-build-isolation --disable-pip-version-check "$work/src"
cd "$work/elsewhere"
exec env -u PYTHONPATH -u TORSVIT_CTX_LIBRARY PYTHONDONTWRITEBYTECODE=1 \
  "$work/venv/bin/python" -m pytest -q -p no:cacheprovider --rootdir "$here" "$here/tests" "$@"
