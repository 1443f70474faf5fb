#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Python package's cost over the native call it wraps, side by side in
one run: design and verification through torsvit.design / torsvit.verify
(the task checked and packed, the rows turned into Spring objects, the
warnings read; "design" the worked example with its 4 candidates,
"design20" a search that fills all 20 rows, whose candidates are made when
first read, "design20+" the same with every candidate read; "verify1st" a verification
whose fields the package has not seen, which goes by the library's task
draft field by field) against the bare ctypes call of torsvit_design /
torsvit_verify on records made once. Each figure is the median time per
call over the repeats; the ratio is of the two medians.

    bench/python_speed.py [--repeats N] [--calls N]

Run it with the interpreter that has the package installed (for example
the virtual environment bindings/python/check_package.sh makes).
"""

import argparse
import ctypes
import statistics
import time

import torsvit

DESIGN = dict(M1=500, M2=1000, AngleN=90, D1=20, rGhd=1000, E=206000, Ro=7850, Clearance=0.5,
              ScrolBarNs=3, Klass_Spring=2, Typ_Spring=1)
# A task whose search reaches the catalogue's thickest wire and fills all
# 20 rows: the most Spring objects one call makes.
FULL = dict(M1=100000, M2=200000, AngleN=5, D1=100, rGhd=1000, E=206000, Ro=7850,
            Clearance=0.5, ScrolBarNs=3, UseInpTau=1, InpTau=1800)
VERIFY = dict(D1=20, Dpr1=2, Clearance=0.5, N_Spire=8, N_SpireA=1.5, N_SpireX=0.5, E=200000,
              M0=500, rGhd=1000, Ro=7850, Klass_Spring=2, Typ_Spring=1, ResursN=1000000)


def per_call(fn, calls, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter_ns()
        for _ in range(calls):
            fn()
        times.append((time.perf_counter_ns() - start) / calls / 1000)
    return statistics.median(times)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--repeats", type=int, default=15)
    ap.add_argument("--calls", type=int, default=2000)
    args = ap.parse_args()

    lib = torsvit.default_library()
    native = lib._n
    ctx = lib._ctx
    # The records as the package would pass them, made once.
    lib._fill("design", 0, DESIGN)
    design_input = ctypes.create_string_buffer(lib._input.raw, len(lib._input))
    lib._fill("design", 0, FULL)
    full_input = ctypes.create_string_buffer(lib._input.raw, len(lib._input))
    lib._fill("verify", 0, VERIFY)
    verify_input = ctypes.create_string_buffer(lib._input.raw, len(lib._input))
    rows = ctypes.create_string_buffer(len(lib._rows))
    row = ctypes.create_string_buffer(len(lib._row))
    assert native.design(ctx, design_input, rows) == len(torsvit.design(**DESIGN).candidates)
    assert native.design(ctx, full_input, rows) == len(torsvit.design(**FULL).candidates) == 20
    assert native.verify(ctx, verify_input, row) == torsvit.verify(**VERIFY).code == 0

    cases = [
        ("design", lambda: native.design(ctx, design_input, rows),
         lambda: torsvit.design(**DESIGN)),
        ("design20", lambda: native.design(ctx, full_input, rows),
         lambda: torsvit.design(**FULL)),
        # The same, and every candidate read: each Spring made.
        ("design20+", lambda: native.design(ctx, full_input, rows),
         lambda: list(torsvit.design(**FULL).candidates)),
        ("verify", lambda: native.verify(ctx, verify_input, row),
         lambda: torsvit.verify(**VERIFY)),
        # The same, each time by the library's task draft, field by field,
        # as a task of fields the package has not seen goes.
        ("verify1st", lambda: native.verify(ctx, verify_input, row),
         lambda: (native.book()._unread.clear(), torsvit.verify(**VERIFY))),
    ]
    print(f"median µs per call over {args.repeats} repeats of {args.calls} calls")
    print(f"{'call':9} {'raw':>10} {'package':>10} {'ratio':>7}")
    for name, raw, wrapped in cases:
        # Interleaved, so that a slower stretch of the machine hits both.
        r = per_call(raw, args.calls, args.repeats)
        w = per_call(wrapped, args.calls, args.repeats)
        print(f"{name:9} {r:10.2f} {w:10.2f} {w / r:7.2f}")


if __name__ == "__main__":
    main()
