#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Reads the shipped tables with Debian's python3-dbf, a dBase reader that
shares no code with ours, and checks that every figure is the one in the
CSV source beside the table: proof that other tools accept the files and
that they hold what the sources say.

    read_tables.py <data/tables folder>

Exit 0 when all agree, 1 on a difference, 77 (skip) without python3-dbf.
"""
import csv
import os
import sys

try:
    import dbf
except ImportError:
    print("python3-dbf is not installed (apt-get install python3-dbf)")
    sys.exit(77)

TABLES = [
    ("spces000.DBF", "catalogue.csv", ["dpr N(6,2)"]),
    ("spces001.DBF", "strength_general.csv", ["dpr N(6,2)", "rm N(6,0)"]),
    ("spces002.DBF", "strength_b2.csv", ["dpr N(6,2)", "rm N(6,0)"]),
    ("spces003.DBF", "strength_b2a.csv", ["dpr N(6,2)", "rm N(6,0)"]),
    ("spces004.DBF", "strength_51hfa.csv", ["dpr N(6,2)", "rm N(6,0)"]),
]


def check(folder, name, source, structure):
    problems = []
    with open(os.path.join(folder, source), newline="") as f:
        expected = [[float(cell) for cell in row] for row in list(csv.reader(f))[1:] if row]

    table = dbf.Table(os.path.join(folder, name))
    table.open(dbf.READ_ONLY)
    try:
        if table.version != "dBase III Plus":
            problems.append("version %r" % table.version)
        if table.structure() != structure:
            problems.append("structure %r" % table.structure())
        if len(table) != len(expected):
            problems.append("%d records, source has %d" % (len(table), len(expected)))
        for n, (record, want) in enumerate(zip(table, expected), 1):
            if dbf.is_deleted(record):
                problems.append("record %d is marked deleted" % n)
            got = [float(v) for v in record]
            if got != want:
                problems.append("record %d is %r, source has %r" % (n, got, want))
        header, record_length = 32 + 32 * len(structure) + 1, table.record_length
    finally:
        table.close()

    raw = open(os.path.join(folder, name), "rb").read()
    if raw[0] != 0x03 or raw[header - 1] != 0x0D or raw[-1] != 0x1A:
        problems.append("version, terminator or end-of-file byte wrong")
    if len(raw) != header + len(expected) * record_length + 1:
        problems.append("file length %d" % len(raw))
    for p in problems:
        print("%s: %s" % (name, p))
    print("%s: %d records from %s, DPR %g to %g" %
          (name, len(expected), source, expected[0][0], expected[-1][0]))
    return not problems


def main():
    folder = sys.argv[1]
    ok = all([check(folder, *t) for t in TABLES])
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
