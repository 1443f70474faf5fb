# SPDX-License-Identifier: MIT
"""One table of bad and borderline tasks (cases.json) through the doors
torsvit has from outside: the command (--task FILE, and its options for the
numbers and typed texts), the batch (one line a task), the web server's API
and the Python package; context_rules.cpp takes the same table through the
context library's task draft and record check. Each door must give the
case's one outcome: the same refusal, for the same field, in the same
words, or the same answer.

    run_rules.py --cases cases.json --torsvit PROGRAM --context LIBRARY
                 --python BINDINGS_DIR [--serve-support DIR] [--door NAME ...]

A door whose program or library is not given is left out and said so.
Every mismatch is printed; the exit status is 1 when there is one."""

from __future__ import annotations

import argparse
import http.client
import importlib
import json
import os
import subprocess
import sys
import tempfile
from typing import Any, Callable, Dict, List, Optional, Tuple

DOORS = ("command", "options", "batch", "serve", "context", "record", "python")
# The doors this script drives; context_rules.cpp drives the other two.
OUTSIDE = ("command", "options", "batch", "serve", "python")
JSON_DOORS = ("command", "options", "batch", "serve")


# ---- the table ---------------------------------------------------------------

class Raw:
    """A value written into a JSON document as it stands (a number past a
    double's range), which no JSON encoder would write."""

    def __init__(self, text: str) -> None:
        self.text = text


def value_of(v: Any) -> Any:
    """A value of the table as the doors get it: {"float": "nan"} is a
    number JSON cannot write, {"repeat": s, "times": n} a long text."""
    if isinstance(v, dict):
        if "float" in v:
            return float(v["float"])
        if "repeat" in v:
            return v["repeat"] * v["times"]
        if "json" in v:
            return Raw(v["json"])
    return v


def task_of(case: Dict[str, Any], bases: Dict[str, Dict[str, Any]]) -> Dict[str, Any]:
    task = dict(bases[case["base"]])
    for name in case.get("drop", []):
        task.pop(name, None)
    for name, v in case.get("set", {}).items():
        task[name] = value_of(v)
    return task


def dump(task: Dict[str, Any], extra: Optional[Dict[str, Any]] = None) -> str:
    """The task as one JSON object; a Raw value goes in as its text."""
    items = dict(extra or {})
    items.update(task)
    parts = []
    for k, v in items.items():
        text = v.text if isinstance(v, Raw) else json.dumps(v, ensure_ascii=False,
                                                             allow_nan=False)
        parts.append(json.dumps(k, ensure_ascii=False) + ": " + text)
    return "{" + ", ".join(parts) + "}"


class Outcome:
    """A refusal (field, message, Python's kind of exception) or an answer
    (code, warnings)."""

    def __init__(self, refused: Optional[str] = None, field: Optional[str] = None,
                 code: Optional[int] = None, warnings: Optional[List[str]] = None,
                 kind: Optional[str] = None) -> None:
        self.refused, self.field, self.code, self.kind = refused, field, code, kind
        self.warnings = warnings

    def __repr__(self) -> str:
        if self.refused is not None:
            extra = "" if self.field is None else f" [field {self.field!r}]"
            extra += "" if self.kind is None else f" [{self.kind}]"
            return f"refused: {self.refused!r}{extra}"
        return f"answered: code {self.code}, warnings {self.warnings!r}"


def expected(case: Dict[str, Any], door: str) -> Outcome:
    """The case's outcome at a door: its fault there if it has one, or what
    the door rightly gives instead (at: a record cannot tell a field left
    out from a 0), else the one outcome; an answer's code in the door's numbering (the
    command's result codes, or the context library's TORSVIT_E_*)."""
    fault = case.get("faults", {}).get(door, case.get("at", {}).get(door))
    if isinstance(fault, str):
        return Outcome(refused=fault)
    if isinstance(fault, dict) and "message" in fault:
        return Outcome(refused=fault["message"], field=fault["field"])
    if isinstance(fault, dict):
        return Outcome(code=fault["code"], warnings=fault.get("warnings"))
    if "refused" in case:
        r = case["refused"]
        kind = "TypeError" if case.get("kind") == "type" else "ValueError"
        return Outcome(refused=r["message"], field=r["field"], kind=kind)
    a = case["answer"]
    code = a["code"] if door in JSON_DOORS else a["ctx"]
    return Outcome(code=code, warnings=a["warnings"])


def differences(want: Outcome, got: Outcome) -> List[str]:
    if (want.refused is None) != (got.refused is None):
        return [f"expected {want!r}, got {got!r}"]
    out = []
    if want.refused is not None:
        if want.refused != got.refused:
            out.append(f"message {got.refused!r}, expected {want.refused!r}")
        # A door that says which field it refuses must say the right one;
        # a fault's text is pinned without its field.
        if want.field is not None and got.field is not None and want.field != got.field:
            out.append(f"field {got.field!r}, expected {want.field!r}")
        if want.kind is not None and got.kind is not None and want.kind != got.kind:
            out.append(f"{got.kind}, expected {want.kind}")
        return out
    if want.code != got.code:
        out.append(f"code {got.code}, expected {want.code}")
    if want.warnings is not None and got.warnings is not None and want.warnings != got.warnings:
        out.append(f"warnings {got.warnings!r}, expected {want.warnings!r}")
    return out


# ---- the command and the batch ------------------------------------------------

def strip_location(message: str, *places: str) -> str:
    """The refusal without the door's own account of where it was: the
    program's name, the file or the line."""
    for place in places:
        if place and message.startswith(place + ": "):
            message = message[len(place) + 2:]
    return message


WARNING = "torsvit: warning: "


def command_door(program: str, work: str) -> Callable[[Dict[str, Any], Dict[str, Any]], Outcome]:
    path = os.path.join(work, "task.json")

    def run(case: Dict[str, Any], task: Dict[str, Any]) -> Outcome:
        with open(path, "w", encoding="utf-8") as f:
            f.write(dump(task))
        p = subprocess.run([program, case["command"], "--task", path, "--format", "json"],
                           capture_output=True, text=True, timeout=120)
        lines = [line for line in p.stderr.splitlines() if line]
        if p.returncode == 2:
            last = lines[-1] if lines else ""
            return Outcome(refused=strip_location(last, "torsvit", path))
        # Answered: 0, 1 (a check failed) or 3 (a check could not be made).
        if p.returncode not in (0, 1, 3) or not p.stdout:
            return Outcome(refused=f"exit {p.returncode}: {p.stderr.strip()}")
        answer = json.loads(p.stdout)
        warnings = [line[len(WARNING):] for line in lines if line.startswith(WARNING)]
        return Outcome(code=answer["code"], warnings=warnings)

    return run


def options_door(program: str) -> Callable[[Dict[str, Any], Dict[str, Any]], Outcome]:
    """The task as options, each value as a designer types it (a typed
    case's texts as they stand)."""

    def run(case: Dict[str, Any], task: Dict[str, Any]) -> Outcome:
        args = [program, case["command"], "--format", "json"]
        for k, v in task.items():
            args += [f"--{k}", v if isinstance(v, str) else repr(v)]
        p = subprocess.run(args, capture_output=True, text=True, timeout=120)
        lines = [line for line in p.stderr.splitlines() if line]
        if p.returncode == 2:
            last = strip_location(lines[-1] if lines else "", "torsvit")
            return Outcome(refused=last[2:] if last.startswith("--") else last)
        # Answered: 0, 1 (a check failed) or 3 (a check could not be made).
        if p.returncode not in (0, 1, 3) or not p.stdout:
            return Outcome(refused=f"exit {p.returncode}: {p.stderr.strip()}")
        warnings = [line[len(WARNING):] for line in lines if line.startswith(WARNING)]
        return Outcome(code=json.loads(p.stdout)["code"], warnings=warnings)

    return run


def batch_outcomes(program: str, tasks: List[Tuple[Dict[str, Any], Dict[str, Any]]]
                   ) -> List[Outcome]:
    """One batch run for every case: line i is case i's task."""
    text = "".join(dump(task, {"command": case["command"]}) + "\n" for case, task in tasks)
    p = subprocess.run([program, "batch", "--jobs", "2", "-"], input=text, capture_output=True,
                       text=True, timeout=300)
    got: Dict[int, Outcome] = {}
    for line in p.stdout.splitlines():
        answer = json.loads(line)
        n = answer["line"]
        if "error" in answer:
            got[n] = Outcome(refused=strip_location(answer["error"], f"line {n}"))
        else:
            got[n] = Outcome(code=answer["code"], warnings=warning_texts(answer["warnings"]))
    missing = Outcome(refused=f"no line in the batch's output (exit {p.returncode})")
    return [got.get(i + 1, missing) for i in range(len(tasks))]


def warning_texts(warnings: List[Any]) -> List[str]:
    return [w if isinstance(w, str) else w.get("english", w.get("text", "")) for w in warnings]


# ---- the web server ------------------------------------------------------------

def serve_door(served: Any) -> Callable[[Dict[str, Any], Dict[str, Any]], Outcome]:
    def run(case: Dict[str, Any], task: Dict[str, Any]) -> Outcome:
        conn = http.client.HTTPConnection("127.0.0.1", served.port, timeout=120)
        conn.request("POST", "/api/" + case["command"], body=dump(task).encode(),
                     headers={"Content-Type": "application/json"})
        res = conn.getresponse()
        answer = json.loads(res.read())
        conn.close()
        if "error" in answer:
            key = answer.get("key", "")
            return Outcome(refused=strip_location(answer["error"], "the request"), field=key)
        return Outcome(code=answer["code"], warnings=warning_texts(answer["warnings"]))

    return run


# ---- the Python package ----------------------------------------------------------

def python_door(bindings: str, library: str) -> Callable[[Dict[str, Any], Dict[str, Any]],
                                                            Outcome]:
    os.environ["TORSVIT_CTX_LIBRARY"] = library
    sys.path.insert(0, bindings)
    torsvit = importlib.import_module("torsvit")
    lib = torsvit.Library(os.path.dirname(library))

    def once(case: Dict[str, Any], task: Dict[str, Any]) -> Outcome:
        task = dict(task)
        try:
            if case["command"] == "user":
                result = lib.user(task.pop("mode"), **task)
            else:
                result = getattr(lib, case["command"])(**task)
        except (TypeError, ValueError) as e:
            return Outcome(refused=str(e), field=getattr(e, "field", None),
                           kind="TypeError" if isinstance(e, TypeError) else "ValueError")
        return Outcome(code=result.code, warnings=list(result.task_warnings))

    def run(case: Dict[str, Any], task: Dict[str, Any]) -> Outcome:
        # Twice: a task of fields the package has seen goes a quicker way
        # to the library, which must end the same.
        first, again = once(case, task), once(case, task)
        if repr(first) != repr(again):
            return Outcome(refused=f"first {first!r}, then {again!r}")
        return again

    return run


# ---- the runner ----------------------------------------------------------------

def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("--cases", required=True)
    ap.add_argument("--torsvit")
    ap.add_argument("--context")
    ap.add_argument("--python")
    ap.add_argument("--serve-support")
    ap.add_argument("--door", action="append", choices=OUTSIDE)
    args = ap.parse_args()
    with open(args.cases, encoding="utf-8") as f:
        table = json.load(f)
    cases = table["cases"]
    bases = table["bases"]
    wanted = args.door or list(OUTSIDE)

    doors: Dict[str, Callable[[Dict[str, Any], Dict[str, Any]], Outcome]] = {}
    closers = []
    work = tempfile.mkdtemp(prefix="torsvit-rules-")
    if args.torsvit and "command" in wanted:
        doors["command"] = command_door(args.torsvit, work)
    if args.torsvit and "options" in wanted:
        doors["options"] = options_door(args.torsvit)
    if args.torsvit and args.serve_support and "serve" in wanted:
        sys.path.insert(0, args.serve_support)
        from serve_run import Served  # noqa: E402 (the serve tests' own helper)
        served = Served(args.torsvit)
        closers.append(served.stop)
        doors["serve"] = serve_door(served)
    if args.context and args.python and "python" in wanted:
        doors["python"] = python_door(args.python, args.context)

    def applies(case: Dict[str, Any], door: str) -> bool:
        if "doors" in case:
            return door in case["doors"]
        # Typed text is for the command line and a C host's set_text.
        return door not in ("context", "record", "options")


    tasks = [(case, task_of(case, bases)) for case in cases]
    # A misspelt door would leave its cases unrun and the table passing.
    failures_in_table: List[str] = []
    got: Dict[Tuple[int, str], Outcome] = {}
    if args.torsvit and "batch" in wanted:
        picked = [i for i, (case, _) in enumerate(tasks) if applies(case, "batch")]
        for i, outcome in zip(picked, batch_outcomes(args.torsvit, [tasks[i] for i in picked])):
            got[(i, "batch")] = outcome
    for case in cases:
        for door in (case.get("doors", []) + list(case.get("faults", {})) +
                     list(case.get("at", {}))):
            if door not in DOORS:
                failures_in_table.append(f"{case['name']}: no door {door!r}")
    for i, (case, task) in enumerate(tasks):
        for door, run in doors.items():
            if applies(case, door):
                got[(i, door)] = run(case, task)
    for close in closers:
        close()

    failures = len(failures_in_table)
    for problem in failures_in_table:
        print("FAIL table:", problem)
    runs = 0
    for (i, door), outcome in sorted(got.items()):
        case = cases[i]
        runs += 1
        for problem in differences(expected(case, door), outcome):
            failures += 1
            print(f"FAIL {door}: {case['name']}: {problem}")
    left_out = [d for d in wanted if not any(d == door for _, door in got)]
    faults = sum(len(c.get("faults", {})) for c in cases)
    print(f"{len(cases)} cases, {runs} runs through {', '.join(sorted({d for _, d in got}))}; "
          f"{faults} known faults pinned; {failures} failures"
          + (f"; doors left out: {', '.join(left_out)}" if left_out else ""))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
