# SPDX-License-Identifier: MIT
"""Colour as a terminal gets it: --color decides, and auto colours a
terminal only, not with NO_COLOR set or TERM=dumb.
    test_colour.py TORSVIT EXAMPLES_DIR"""
import os
import pty
import subprocess
import sys

PROGRAM, EXAMPLES = sys.argv[1:3]
ESC = b"\x1b["
failures = []


def run(args, env, terminal):
    """Exit status and standard output of the command, its output on a
    pseudo-terminal or in a pipe."""
    full = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "TERM")}
    full.update(env)
    if not terminal:
        r = subprocess.run([PROGRAM, *args], env=full, capture_output=True)
        return r.returncode, r.stdout
    leader, follower = pty.openpty()
    p = subprocess.Popen([PROGRAM, *args], env=full, stdout=follower, stderr=subprocess.DEVNULL)
    os.close(follower)
    out = b""
    while True:
        try:
            chunk = os.read(leader, 65536)
        except OSError:  # the other end closed
            break
        if not chunk:
            break
        out += chunk
    os.close(leader)
    return p.wait(), out


verify = ["verify", "--task", os.path.join(EXAMPLES, "verify.json"), "--Rm", "1600"]
size = ["size", "--task", os.path.join(EXAMPLES, "size-hinge.json"), "--top", "2"]
xterm = {"TERM": "xterm"}
CASES = [
    # what, arguments, environment, on a terminal, coloured
    ("a terminal", verify, xterm, True, True),
    ("a pipe", verify, xterm, False, False),
    ("TERM=dumb", verify, {"TERM": "dumb"}, True, False),
    ("NO_COLOR", verify, dict(xterm, NO_COLOR="1"), True, False),
    ("NO_COLOR empty", verify, dict(xterm, NO_COLOR=""), True, True),
    ("--color never on a terminal", verify + ["--color", "never"], xterm, True, False),
    ("--color always in a pipe", verify + ["--color", "always"], xterm, False, True),
    ("--color always beats NO_COLOR", verify + ["--color", "always"], dict(xterm, NO_COLOR="1"),
     False, True),
    ("--color always beats TERM=dumb", verify + ["--color", "always"], {"TERM": "dumb"}, True, True),
    ("--color auto as the default", verify + ["--color", "auto"], {"TERM": "dumb"}, True, False),
    ("size on a terminal", size, xterm, True, True),
    ("size, TERM=dumb", size, {"TERM": "dumb"}, True, False),
    ("size --color always", size + ["--color", "always"], {}, False, True),
    ("JSON never", verify + ["--format", "json", "--color", "always"], xterm, True, False),
]

for what, args, env, terminal, coloured in CASES:
    status, out = run(args, env, terminal)
    # 3: the example's verdict cannot check its stress (no Rm); an answer.
    if status not in (0, 3):
        failures.append(f"{what}: exit status {status}")
    elif (ESC in out) != coloured:
        failures.append(f"{what}: {'no ' if coloured else ''}colour: {out[:200]!r}")

bad = subprocess.run([PROGRAM, *verify, "--color", "sometimes"], capture_output=True, text=True)
if bad.returncode != 2 or "--color: must be auto, always or never" not in bad.stderr:
    failures.append(f"--color sometimes: {bad.returncode} {bad.stderr!r}")

for f in failures:
    print("FAIL:", f)
if not failures:
    print("colour: every case as it should be")
sys.exit(1 if failures else 0)
