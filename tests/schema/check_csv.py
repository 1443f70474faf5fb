# SPDX-License-Identifier: MIT
"""The command's CSV as a data frame reads it: every column of numbers
numeric, a field no calculation filled missing (not a text, not a 0).
    check_csv.py TORSVIT EXAMPLES_DIR WORK_DIR
Exit status 0, 1 with the faults, 77 (skipped) without python3-pandas."""
import io
import json
import os
import subprocess
import sys

try:
    import pandas
except ImportError:
    print("skipped: python3-pandas is not installed (scripts/setup.sh installs it)")
    sys.exit(77)

PROGRAM, EXAMPLES, WORK = sys.argv[1:4]
os.makedirs(WORK, exist_ok=True)
failures = []


def frame(args, stdin=None):
    run = subprocess.run([PROGRAM, *args], capture_output=True, input=stdin)
    return pandas.read_csv(io.BytesIO(run.stdout))


def number(text):
    try:
        float(text)
        return True
    except (TypeError, ValueError):
        return False


def numeric(what, f):
    """The record's numbers are numeric columns; a column of texts holds
    no number (a placeholder among numbers would make it one)."""
    for column in f.columns:
        if f[column].dtype != object:
            continue
        if column in RECORD_NUMBERS:
            failures.append(f"{what}: column {column} reads as text: {list(f[column])[:3]}")
        elif any(number(v) for v in f[column].dropna()):
            failures.append(f"{what}: column {column} mixes numbers and texts: "
                            f"{list(f[column])[:3]}")


ex = lambda name: os.path.join(EXAMPLES, name)  # noqa: E731
# The record's numeric fields, as its JSON types them.
spring = json.loads(subprocess.run([PROGRAM, "verify", "--task", ex("verify.json"), "--format",
                                    "json"], capture_output=True).stdout)["spring"]
RECORD_NUMBERS = {k for k, v in spring.items() if isinstance(v, (int, float))}
if len(RECORD_NUMBERS) < 30:
    failures.append(f"the record's numbers not found: {sorted(RECORD_NUMBERS)}")
verify = frame(["verify", "--task", ex("verify.json"), "--format", "csv"])
numeric("verify", verify)
# What the verification leaves unfilled is missing; what it worked out is there.
for column in ("Ghd", "M2", "T2", "T2p"):
    if not verify[column].isna().all():
        failures.append(f"verify: {column} is {list(verify[column])}, not missing")
for column in ("M3", "T3", "Coef_Z", "N_Spire"):
    if verify[column].isna().any():
        failures.append(f"verify: {column} is missing")
numeric("design", frame(["design", "--task", ex("worked.json"), "--format", "csv"]))
numeric("size", frame(["size", "--task", ex("size-hinge.json"), "--format", "csv"]))
with open(ex("batch.jsonl"), "rb") as f:
    lines = f.read()
batch = frame(["batch", "-", "--format", "csv", "--fields", "all,std_allowable,K,std_verdict"],
              lines)
numeric("batch", batch)
if not batch.loc[batch["command"] == "verify", "Ghd"].isna().all():
    failures.append("batch: verify's Ghd is not missing")

for f in failures:
    print("FAIL:", f)
if not failures:
    print("every CSV reads with numeric columns, unfilled fields missing")
sys.exit(1 if failures else 0)
