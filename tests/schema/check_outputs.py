# SPDX-License-Identifier: MIT
"""Each kind of JSON output of the torsvit command against its schema.
    check_outputs.py TORSVIT EXAMPLES_DIR SCHEMA_DIR WORK_DIR
Exit status 0 when all are valid, 1 with the faults, 77 (skipped) without
python3-jsonschema."""
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
try:
    from validate_json import Schemas
except ImportError:
    print("skipped: python3-jsonschema is not installed (scripts/setup.sh installs it)")
    sys.exit(77)

PROGRAM, EXAMPLES, SCHEMA_DIR, WORK = sys.argv[1:5]
schemas = Schemas(SCHEMA_DIR)
failures = []


def fail(what):
    failures.append(what)
    print("FAIL:", what)


def ex(name):
    return os.path.join(EXAMPLES, name)


def valid(kind, args, status=None):
    """Runs the command and checks what it wrote against schema KIND."""
    run = subprocess.run([PROGRAM, *args], capture_output=True)
    what = "torsvit " + " ".join(os.path.basename(a) if os.sep in a else a for a in args)
    if status is not None and run.returncode != status:
        fail(f"{what}: exit status {run.returncode}, not {status}: {run.stderr[:300]!r}")
    faults = schemas.check(kind, run.stdout.decode("utf-8"))
    for f in faults[:5]:
        fail(f"{what}: {f}")
    if not faults:
        print(f"ok   {kind:11} {what}")
    return run.stdout


if __name__ == "__main__":
    for f in schemas.unsound():
        fail(f)
    # The check bites: a result that has lost its format, a field of the
    # wrong type, a verdict no verdict has.
    good = json.loads(subprocess.run([PROGRAM, "verify", "--task", ex("verify.json"), "--format",
                                      "json"], capture_output=True).stdout)
    for label, change in [("no format", lambda d: d.pop("format")),
                          ("a text for D1", lambda d: d["spring"].update(D1="20")),
                          ("a made-up verdict", lambda d: d["standard"].update(verdict="ok")),
                          ("another command", lambda d: d.update(command="user"))]:
        bad = json.loads(json.dumps(good))
        change(bad)
        if not schemas.faults("verify", bad):
            fail(f"a verify result with {label} passes its schema")

    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    saved = os.path.join(WORK, "spring.tmp")
    J = ["--format", "json"]
    # 3: the examples give the library's own strength and no Rm, so the
    # verdict cannot check their stress.
    valid("design", ["design", "--task", ex("worked.json"), *J], 3)
    valid("design", ["design", "--task", ex("worked.json"), "--explain", *J], 3)
    valid("design", ["design", "--task", ex("worked.json"), "--Rm", "1000", *J], 0)
    valid("design", ["design", "--task", ex("worked.json"), "--rGhd", "0.00001", *J], 1)
    valid("verify", ["verify", "--task", ex("verify.json"), "--save", saved, "--explain", *J], 3)
    valid("verify", ["verify", "--task", ex("verify.json"), "--N_Spire", "6", "--N_SpireA", "0",
                     "--N_SpireX", "0", "--M0", "1800", "--Rm", "1760", *J], 1)
    valid("verify", ["verify", "--task", ex("verify.json"), "--Dpr1", "1", *J], 1)
    valid("verify", ["verify", "--task", ex("verify.json"), "--Rm", "1600", "--Leg1", "20",
                     "--Winding", "left", *J])
    for mode in ("wire", "pitch", "coils"):
        valid("user", ["user", "--task", ex(f"user-{mode}.json"), "--explain", *J], 3)
    valid("user", ["user", "--task", ex("user-wire.json"), "--N_Spire", "0.5", *J])
    valid("load", ["load", saved, *J], 0)
    valid("tables", ["tables", *J], 0)
    valid("materials", ["materials", *J], 0)
    valid("verify", ["verify", "--task", ex("verify.json"), "--Material", "music wire", *J], 0)
    os.makedirs(os.path.join(WORK, "empty"))
    valid("tables", ["tables", "--tables", os.path.join(WORK, "empty"), *J], 1)
    size = ["size", "--task", ex("size-hinge.json")]
    valid("size", [*size, *J], 0)
    valid("size", [*size, "--materials", "stainless,EN 10270-1", *J], 0)
    valid("size", [*size, "--explain", "--verify-with-library", "--rGhd", "1000",
                   "--Klass_Spring", "1", *J], 0)
    valid("size", [*size, "--BodySpace", "1", "--explain", *J], 1)
    valid("size-line", [*size, "--all", *J], 0)
    with open(ex("batch.jsonl"), encoding="utf-8") as f:
        lines = f.read()
    batch = os.path.join(WORK, "batch.jsonl")
    with open(batch, "w", encoding="utf-8") as f:
        f.write(lines + '{"command": "user", "mode": "wire"}\n')
    valid("batch-line", ["batch", batch], 2)
    valid("batch-line", ["batch", batch, "--fields", "all,std_verdict,std_mass,K,warning"], 2)

    if failures:
        print(f"{len(failures)} faults")
        sys.exit(1)
    print("every output is valid against its schema")
