#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes docs/drawing.png, the README's drawing: the manufacturing drawing of
# the example verify task with legs, an arbor and tolerances, as SVG by the
# built command, rendered by librsvg.
#   scripts/drawing-picture.sh [TORSVIT]   (default build/native/out/torsvit)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
torsvit=${1:-$here/build/native/out/torsvit}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
SOURCE_DATE_EPOCH=1767225600 "$torsvit" drawing "$scratch/drawing.svg" \
  --task "$here/examples/verify.json" --M1 300 --M2 600 --Leg1 30 --Leg2 40 --Winding right \
  --Arbor 12 --TolWire 0.02 --TolDe 0.2 --TolCoils 0.25 --TolLeg 1 --TolLegAngle 5 \
  --drawing-number TS-0001 --drawing-name "hinge spring" >/dev/null
rsvg-convert -w 1600 -b white "$scratch/drawing.svg" -o "$here/docs/drawing.png"
echo "docs/drawing.png"
