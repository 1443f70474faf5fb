#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes the package as an integrator would and runs its tests from a folder
# that has nothing to do with the sources: an sdist of a copy of the
# sources, a wheel built from that sdist alone (it compiles the native
# library it carries: no build tree, no repository), the wheel's tag,
# license and metadata checked, then the wheel installed with pip into a
# fresh virtual environment (offline: Debian's setuptools through
# --system-site-packages).
#   check_package.sh PYTHON NATIVE_DIR WORK [pytest arguments...]
# PYTHON is Debian's interpreter (/usr/bin/python3: another one earlier on
# the PATH lacks Debian's setuptools and pytest). NATIVE_DIR holds the built
# context library and the shipped tables; TORSVIT_SDIST_WHEEL=0 installs
# from the sources with those instead of building the sdist's wheel (a
# quicker round while working on the Python code). WORK is emptied first.
set -eu
python=$1 native=$2 work=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

rm -rf "$work"
mkdir -p "$work/src" "$work/elsewhere" "$work/dist" "$work/unpacked"
cp -R "$here/pyproject.toml" "$here/setup.py" "$here/README.md" "$here/torsvit" "$work/src/"
cp -L "$here/LICENSE" "$work/src/LICENSE"
rm -rf "$work/src/torsvit/_native" "$work/src/torsvit/__pycache__"
"$python" -m venv --system-site-packages "$work/venv"
pip="$work/venv/bin/python -m pip --disable-pip-version-check"

if [ "${TORSVIT_SDIST_WHEEL:-1}" = 0 ]; then
  TORSVIT_NATIVE_DIR=$native TORSVIT_SOURCE_DIR=$repo $pip install --quiet --no-index --no-build-isolation "$work/src"
else
  (cd "$work/src" && TORSVIT_SOURCE_DIR=$repo "$work/venv/bin/python" setup.py -q sdist \
    -d "$work/dist" >/dev/null)
  tar -xzf "$work"/dist/torsvit-*.tar.gz -C "$work/unpacked"
  sdist=$(echo "$work"/unpacked/torsvit-*)
  test -f "$sdist/LICENSE" && test ! -L "$sdist/LICENSE"
  (cd "$work/elsewhere" && env -u TORSVIT_NATIVE_DIR -u TORSVIT_SOURCE_DIR \
    $pip wheel --quiet --no-index --no-build-isolation --no-deps -w "$work/dist" "$sdist" \
    >"$work/wheel.log" 2>&1) || { cat "$work/wheel.log"; exit 1; }
  wheel=$(echo "$work"/dist/torsvit-*.whl)
  "$work/venv/bin/python" - "$wheel" <<'PY'
import sys, zipfile, re
name = sys.argv[1]
assert re.search(r"-py3-none-(linux|manylinux|win|macosx)[^-]*\.whl$", name), name
with zipfile.ZipFile(name) as z:
    names = z.namelist()
    meta = z.read(next(n for n in names if n.endswith(".dist-info/METADATA"))).decode()
    wheel = z.read(next(n for n in names if n.endswith(".dist-info/WHEEL"))).decode()
    licence = next(n for n in names if n.endswith(".dist-info/LICENSE"))
    assert "Permission is hereby granted" in z.read(licence).decode(), licence
assert "\nLicense: MIT\n" in meta and "License :: OSI Approved :: MIT License" in meta, meta
assert "Root-Is-Purelib: false" in wheel and "Tag: py3-none-" in wheel, wheel
assert any(n.startswith("torsvit/_native/") for n in names), names
assert not any(n.startswith("native/") for n in names), "the sources went into the wheel"
PY
  $pip install --quiet --no-index --no-deps "$wheel"
fi
cd "$work/elsewhere"
exec env -u PYTHONPATH -u TORSVIT_CTX_LIBRARY PYTHONDONTWRITEBYTECODE=1 \
  "$work/venv/bin/python" -m pytest -q -p no:cacheprovider --rootdir "$here" "$here/tests" "$@"
