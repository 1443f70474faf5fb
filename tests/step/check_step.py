#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The spring's STEP model as an importer reads it.

check_step.py TORSVIT READ_STEP SCRATCH: for springs with and without legs,
right- and left-hand, whole and part coils, the file holds one valid solid
whose volume is the wire's, π·d²/4 times the wire length the verdict works
out (within a percent: the verdict leaves out the coils' rise and the
legs' bends) and, closer, the tube's along the rising helix and the legs;
and whose bounding box is the free body length along the
axis and the outer diameter across it, with the legs reaching no further
than their length from the coil. The same task written twice is the same
file, and names torsvit in its header.
"""
import json
import math
import os
import subprocess
import sys

TORSVIT, READER, SCRATCH = sys.argv[1], sys.argv[2], sys.argv[3]
os.makedirs(SCRATCH, exist_ok=True)
ENV = dict(os.environ, SOURCE_DATE_EPOCH="1700000000")

BASE = {"Clearance": 0.5, "E": 206000, "M0": 40, "rGhd": 1000, "Ro": 7850, "Typ_Spring": 1,
        "UseInpTau": 1, "InpTau": 1600}
SPRINGS = {
    # No legs: the box is the body's own.
    "bare": dict(BASE, D1=20, Dpr1=2, N_Spire=10, M0=500),
    # Legs at 0° free, three working points, an arbor.
    "right": dict(BASE, D1=20, Dpr1=2, N_Spire=8, M0=300, M1=500, M2=600, Leg1=30, Leg2=40,
                  Winding="right", Arbor=12),
    # A quarter coil more, left-hand, a tight bend on the first leg, an
    # opening load.
    "left": dict(BASE, D1=12, Dpr1=1.2, Clearance=0.2, N_Spire=6.25, M1=100, M2=150, Leg1=20,
                 Leg2=25, Winding="left", LegRadius1=0.6, Load="opening"),
    # A thin wire of many coils and one long leg.
    "long": dict(BASE, D1=8, Dpr1=0.5, Clearance=0.1, N_Spire=60.5, M0=5, Leg1=0, Leg2=50),
}
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def run(args):
    return subprocess.run(args, capture_output=True, text=True, env=ENV, check=False)


for name, spring in SPRINGS.items():
    task = os.path.join(SCRATCH, name + ".json")
    with open(task, "w", encoding="utf-8") as f:
        json.dump(spring, f)
    verdict = json.loads(run([TORSVIT, "verify", "--task", task, "--format", "json"]).stdout)
    std = verdict["standard"]
    # `torsvit drawing FILE.step` and verify's --drawing FILE.stp alike.
    step = os.path.join(SCRATCH, name + ".step")
    made = run([TORSVIT, "drawing", step, "--task", task])
    check(made.returncode in (0, 1) and os.path.exists(step),
          f"{name}: drawing exits {made.returncode}: {made.stderr.strip()}")
    if not os.path.exists(step):
        continue
    read = run([READER, step])
    check(read.returncode == 0, f"{name}: the reader failed: {read.stdout}{read.stderr}")
    if read.returncode != 0:
        continue
    got = json.loads(read.stdout)
    print(name, got)
    check(got["roots"] == 1 and got["solids"] == 1 and got["valid"],
          f"{name}: not one valid solid: {got}")
    d, De, L0 = spring["Dpr1"], spring["D1"], std["body_length_free"]
    area = math.pi * d * d / 4
    wire = area * std["wire_length"]
    check(abs(got["volume"] - wire) < 0.01 * wire,
          f"{name}: volume {got['volume']:.3f}, the wire's {wire:.3f} mm³")
    # Closer: the tube along the helix that rises L0 - d over n coils, and
    # the legs (the bends take next to nothing off them). A wire whose
    # circle leans with the coils' rise is thinner by a part in a thousand.
    n = std["coils"]
    helix = math.hypot(math.pi * (De - d) * n, L0 - d)
    tube = area * (helix + spring.get("Leg1", 0) + spring.get("Leg2", 0))
    check(abs(got["volume"] - tube) < 2e-4 * tube,
          f"{name}: volume {got['volume']:.4f}, the tube's {tube:.4f} mm³")
    x0, y0, z0, x1, y1, z1 = got["box"]
    check(abs((z1 - z0) - L0) < 0.01 * L0, f"{name}: axial extent {z1 - z0:.4f}, L0 {L0}")
    R = (De - d) / 2
    legs = [spring.get("Leg1", 0), spring.get("Leg2", 0)]
    reach = math.hypot(R, max(legs)) + d / 2
    for low, high, axis in ((x0, x1, "x"), (y0, y1, "y")):
        check(high - low > De * 0.999, f"{name}: {axis} extent {high - low:.4f} under De {De}")
        check(max(-low, high) < max(reach, De / 2) * 1.001,
              f"{name}: {axis} box {low:.3f}…{high:.3f} beyond the legs' reach {reach:.3f}")
        if not any(legs):
            check(abs((high - low) - De) < 0.001 * De,
                  f"{name}: {axis} extent {high - low:.4f}, De {De}")

# verify's --drawing takes .stp too; a second run is the same file.
first = os.path.join(SCRATCH, "right.step")
again = os.path.join(SCRATCH, "again.stp")
made = run([TORSVIT, "verify", "--task", os.path.join(SCRATCH, "right.json"), "--drawing", again])
check(made.returncode != 2 and os.path.exists(again), f"verify --drawing .stp: {made.stderr}")
if os.path.exists(again):
    with open(first, "rb") as a, open(again, "rb") as b:
        body = a.read()
        check(body == b.read(), "the same task gave two different STEP files")
    check(b"'torsvit " in body and b"2023-11-14" in body,
          "the header names neither torsvit nor the day SOURCE_DATE_EPOCH fixes")

if failures:
    print("FAIL:\n  " + "\n  ".join(failures))
    sys.exit(1)
print("ok")
