#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Python package's cost over the native call it wraps, side by side in
one run: design and verification through torsvit.design / torsvit.verify
(the task checked and packed, the rows turned into Spring objects, the
warnings read; "design" the worked example with its 4 candidates,
"design20" a search that fills all 20 rows, whose candidates are made when
first read, "design20+" the same with every candidate read, "design20f" the floor of
that in Python: the call and the two fields of each row unpacked straight
from the rows' bytes, no objects made; "design20d" every candidate
made whole as a dict; when numpy is there, "design20n" the candidates read
as a table (to_numpy) and its wire and coils columns, "design20c" every
field of every candidate as a column (column, the texts decoded);
"verify1st" a verification
whose fields the package has not seen, which goes by the library's task
draft field by field) against the bare ctypes call of torsvit_design /
torsvit_verify on records made once. Each figure is the median time per
call over the repeats; the ratio is of the two medians. Every section
runs its ways interleaved: each repeat runs each way once in turn.

Then threads: 4000 designs of the worked example on one thread with one
Library against four threads with a Library each (1000 designs each, all
started together), through the package and through the bare call on the
same records, and the bare call with the interpreter's lock released
("released", as a CDLL call does it); the same 4000 tasks through
torsvit.run_many on one and
four threads; and the library's torsvit_run_many on the records made once
(the scaling the machine gives at that moment). Each figure is the
median wall time in ms over the repeats;
"speed-up" is the one-thread median over the four-thread one.

Last a sweep of 10⁴ design tasks (outer diameter and moments varied)
through torsvit.run_many against torsvit_run_many on the same records,
on one and four threads: as a list of dicts ("run_many") and as columns
(a dict of numpy arrays, "columns", when numpy is there), the columns'
answers read as a frame ("frame", to_pandas, when pandas is there too);
"ratio" is each way's median over the library's, "speed-up" a way's
one-thread median over its four-thread one.

    bench/python_speed.py [--repeats N] [--calls N] [--designs N] [--sweep N]

Run it with the interpreter that has the package installed (for example
the virtual environment bindings/python/check_package.sh makes).
"""

import argparse
import ctypes
import os
import statistics
import struct
import threading
import time

import torsvit

try:
    import numpy
except ImportError:
    numpy = None

DESIGN = dict(M1=500, M2=1000, AngleN=90, D1=20, rGhd=1000, E=206000, Ro=7850, Clearance=0.5,
              ScrolBarNs=3, Klass_Spring=2, Typ_Spring=1)
# A task whose search reaches the catalogue's thickest wire and fills all
# 20 rows: the most Spring objects one call makes.
FULL = dict(M1=100000, M2=200000, AngleN=5, D1=100, rGhd=1000, E=206000, Ro=7850,
            Clearance=0.5, ScrolBarNs=3, UseInpTau=1, InpTau=1800)
SPRING_NAMES = [name for name, _, _ in torsvit._records.SPRING_FIELDS]
VERIFY = dict(D1=20, Dpr1=2, Clearance=0.5, N_Spire=8, N_SpireA=1.5, N_SpireX=0.5, E=200000,
              M0=500, rGhd=1000, Ro=7850, Klass_Spring=2, Typ_Spring=1, ResursN=1000000)


def per_call(fn, calls):
    """µs per call of one run of calls calls."""
    start = time.perf_counter_ns()
    for _ in range(calls):
        fn()
    return (time.perf_counter_ns() - start) / calls / 1000


def interleaved(ways, repeats):
    """The median of each way over repeats rounds; each round runs every
    way once, in turn, so that a slower stretch of the machine hits them
    all alike. ways: name -> function giving one measurement."""
    times = {name: [] for name in ways}
    for _ in range(repeats):
        for name, fn in ways.items():
            times[name].append(fn())
    return {name: statistics.median(t) for name, t in times.items()}


def threaded(count, threads, make):
    """Wall time in ms for count calls spread over threads, each thread
    running make()'s function (made before the clock starts) count/threads
    times."""
    fns = [make() for _ in range(threads)]
    start_line = threading.Barrier(threads + 1)

    def work(fn):
        start_line.wait()
        for _ in range(count // threads):
            fn()

    pool = [threading.Thread(target=work, args=(fn,)) for fn in fns]
    for t in pool:
        t.start()
    start_line.wait()
    start = time.perf_counter_ns()
    for t in pool:
        t.join()
    return (time.perf_counter_ns() - start) / 1e6


def package_design():
    lib = torsvit.Library()
    lib.design(**DESIGN)
    return lambda: lib.design(**DESIGN)


def raw_design():
    lib = torsvit.Library()
    lib._fill("design", 0, DESIGN)
    native, ctx, record, rows = lib._n, lib._ctx, lib._input, lib._rows
    # lib kept by the function: its context lives as long as the function.
    return lambda lib=lib: native.design(ctx, record, rows, torsvit.DESIGN_ROWS)


def released_design():
    """The bare call as raw_design makes it, through a CDLL of the same
    library: the interpreter's lock handed over at every call."""
    lib = torsvit.Library()
    lib._fill("design", 0, DESIGN)
    fn = ctypes.CDLL(lib.native_path).torsvit_design
    fn.restype, fn.argtypes = ctypes.c_int, [ctypes.c_void_p] * 3 + [ctypes.c_int]
    ctx, record, rows = lib._ctx, lib._input, lib._rows
    return lambda lib=lib: fn(ctx, record, rows, torsvit.DESIGN_ROWS)


def library_many(lib, record, count):
    inputs = ctypes.create_string_buffer(record.raw * count, len(record) * count)
    rows = ctypes.create_string_buffer(len(lib._rows) * count)
    codes = (ctypes.c_int32 * count)()

    def run(threads):
        many = torsvit._Many(ctypes.sizeof(torsvit._Many), 0, 0, threads, count,
                             torsvit.DESIGN_ROWS, ctypes.addressof(inputs),
                             ctypes.addressof(rows), codes, None)
        return timed(lambda: lib._n.run_many(lib._ctx, ctypes.byref(many)))
    return run


def timed(fn):
    start = time.perf_counter_ns()
    fn()
    return (time.perf_counter_ns() - start) / 1e6


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--repeats", type=int, default=15)
    ap.add_argument("--calls", type=int, default=2000)
    ap.add_argument("--designs", type=int, default=4000)
    ap.add_argument("--sweep", type=int, default=10000)
    ap.add_argument("--sweep-only", action="store_true",
                    help="only the sweep (its tasks on the library's threads)")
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
    cap = torsvit.DESIGN_ROWS
    # Dpr1 at 368 and N_Spire at 496 of a row.
    two = struct.Struct("<368xd120xd")
    assert native.design(ctx, design_input, rows, cap) == len(torsvit.design(**DESIGN).candidates)
    assert native.design(ctx, full_input, rows, cap) == len(torsvit.design(**FULL).candidates) == 20
    assert native.verify(ctx, verify_input, row) == torsvit.verify(**VERIFY).code == 0

    if args.sweep_only:
        sweep(lib, args.sweep, args.repeats)
        return

    cases = [
        ("design", lambda: native.design(ctx, design_input, rows, cap),
         lambda: torsvit.design(**DESIGN)),
        ("design20", lambda: native.design(ctx, full_input, rows, cap),
         lambda: torsvit.design(**FULL)),
        # The same, and every candidate read: each Spring made and its
        # wire and coils looked at.
        ("design20+", lambda: native.design(ctx, full_input, rows, cap),
         lambda: [(s.Dpr1, s.N_Spire) for s in torsvit.design(**FULL).candidates]),
        # The least any reading of them costs in Python: the wire and
        # coils of each row unpacked straight from the bytes, no objects.
        ("design20f", lambda: native.design(ctx, full_input, rows, cap),
         lambda: (native.design(ctx, full_input, rows, cap),
                  [two.unpack_from(rows, i * torsvit._records.SPRING_REC_SIZE)
                   for i in range(20)])),
        # The same, every candidate made whole as plain data.
        ("design20d", lambda: native.design(ctx, full_input, rows, cap),
         lambda: [s.to_dict() for s in torsvit.design(**FULL).candidates]),
    ]
    if numpy is not None:
        cases += [
            # The candidates as a table: the wire and coils of each as two
            # columns of the rows' structured array (design20+ as columns).
            ("design20n", lambda: native.design(ctx, full_input, rows, cap),
             lambda: (lambda t: (t["Dpr1"], t["N_Spire"]))(
                 torsvit.design(**FULL).candidates.to_numpy())),
            # Every field of every candidate as a column, the texts decoded
            # (design20d as columns).
            ("design20c", lambda: native.design(ctx, full_input, rows, cap),
             lambda: (lambda c: [c.column(name) for name in SPRING_NAMES])(
                 torsvit.design(**FULL).candidates)),
        ]
    cases += [
        ("verify", lambda: native.verify(ctx, verify_input, row),
         lambda: torsvit.verify(**VERIFY)),
        # The same, each time by the library's task draft, field by field,
        # as a task of fields the package has not seen goes.
        ("verify1st", lambda: native.verify(ctx, verify_input, row),
         lambda: (native.book().forget(), torsvit.verify(**VERIFY))),
    ]
    print(f"median µs per call over {args.repeats} repeats of {args.calls} calls "
          f"(load {os.getloadavg()[0]:.1f})")
    print(f"{'call':9} {'raw':>10} {'package':>10} {'ratio':>7}")
    ways = {}
    for name, raw, wrapped in cases:
        ways[(name, "raw")] = lambda raw=raw: per_call(raw, args.calls)
        ways[(name, "package")] = lambda wrapped=wrapped: per_call(wrapped, args.calls)
    medians = interleaved(ways, args.repeats)
    for name, _, _ in cases:
        r, w = medians[(name, "raw")], medians[(name, "package")]
        print(f"{name:9} {r:10.2f} {w:10.2f} {w / r:7.2f}")

    n = args.designs
    tasks = [DESIGN] * n
    runs = {
        "package": lambda threads: threaded(n, threads, package_design),
        "raw": lambda threads: threaded(n, threads, raw_design),
        "released": lambda threads: threaded(n, threads, released_design),
    }
    if hasattr(torsvit, "run_many"):
        runs["run_many"] = lambda threads: timed(lambda: torsvit.run_many(tasks, jobs=threads))
    if getattr(native, "has_many", False):
        # The library's own threads on records made once: what the machine
        # gives at this moment, beside which the package's figures stand.
        runs["library"] = library_many(lib, design_input, n)
    ways = {}
    for name, run in runs.items():
        ways[(name, 1)] = lambda run=run: run(1)
        ways[(name, 4)] = lambda run=run: run(4)
    medians = interleaved(ways, args.repeats)
    print(f"\nmedian ms for {n} designs over {args.repeats} repeats")
    print(f"{'way':9} {'1 thread':>10} {'4 threads':>10} {'speed-up':>9}")
    for name in runs:
        a, b = medians[(name, 1)], medians[(name, 4)]
        print(f"{name:9} {a:10.1f} {b:10.1f} {a / b:9.2f}")

    if getattr(native, "has_many", False):
        sweep(lib, args.sweep, args.repeats)


def sweep(lib, count, repeats):
    """A sweep of count design tasks, outer diameter and moments varied,
    through torsvit.run_many against the library's torsvit_run_many on the
    same records made once, on 1 and 4 threads."""
    tasks = [dict(DESIGN, D1=14 + (i % 97) * 0.25, M2=900 + (i % 13) * 25) for i in range(count)]
    records = bytearray()
    for task in tasks:
        lib._fill("design", 0, task)
        records += lib._input.raw
    inputs = ctypes.create_string_buffer(bytes(records), len(records))
    rows = ctypes.create_string_buffer(len(lib._rows) * count)
    codes = (ctypes.c_int32 * count)()

    def library(threads):
        many = torsvit._Many(ctypes.sizeof(torsvit._Many), 0, 0, threads, count,
                             torsvit.DESIGN_ROWS, ctypes.addressof(inputs),
                             ctypes.addressof(rows), codes, None)
        return timed(lambda: lib._n.run_many(lib._ctx, ctypes.byref(many)))

    def package(threads):
        return timed(lambda: torsvit.run_many(tasks, jobs=threads))

    first = torsvit.run_many(tasks, jobs=4)
    library(1)
    assert [len(r.result.candidates) for r in first] == list(codes)
    # Answers kept alive would weigh on every later way: the interpreter's
    # collector walks them as the ways make and drop theirs.
    del first
    runs = {"library": library, "run_many": package}
    if numpy is not None:
        columns = {name: numpy.array([t[name] for t in tasks]) for name in tasks[0]}
        runs["columns"] = lambda threads: timed(lambda: torsvit.run_many(columns, jobs=threads))
        answers = torsvit.run_many(columns, jobs=4)
        assert [len(r.result.candidates) for r in answers] == list(codes)
        del answers
        try:
            import pandas  # noqa: F401
            runs["frame"] = lambda threads: timed(
                lambda: torsvit.run_many(columns, jobs=threads).to_pandas())
        except ImportError:
            pass
    ways = {}
    for threads in (1, 4):
        for name, run in runs.items():
            ways[(name, threads)] = lambda run=run, t=threads: run(t)
    medians = interleaved(ways, repeats)
    print(f"\nmedian ms for a sweep of {count} designs over {repeats} repeats")
    print(f"{'way':9} {'1 thread':>10} {'4 threads':>10} {'speed-up':>9} {'ratio 1':>8} "
          f"{'ratio 4':>8}")
    for name in runs:
        a, b = medians[(name, 1)], medians[(name, 4)]
        la, lb = medians[("library", 1)], medians[("library", 4)]
        print(f"{name:9} {a:10.1f} {b:10.1f} {a / b:9.2f} {a / la:8.2f} {b / lb:8.2f}")
    # The goals of the package's way to the library's threads, said
    # beside what the library itself gives at this moment.
    best = "columns" if "columns" in runs else "run_many"
    a, b = medians[(best, 1)], medians[(best, 4)]
    la, lb = medians[("library", 1)], medians[("library", 4)]
    print(f"goals ({best}): 4 threads ≥ 2.5× one: {a / b:.2f}× "
          f"({'met' if a / b >= 2.5 else 'not met'}; the library's own {la / lb:.2f}×); "
          f"≤ 2× the library's time: {a / la:.2f}× on one, {b / lb:.2f}× on four "
          f"({'met' if max(a / la, b / lb) <= 2 else 'not met'})")


if __name__ == "__main__":
    main()
