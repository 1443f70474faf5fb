# SPDX-License-Identifier: MIT
"""torsvit serve at the HTTP level: the API answers what the command
answers, refuses what it must, keeps many clients apart, and stops
cleanly on SIGINT.
    test_http.py TORSVIT EXAMPLES_DIR"""

import http.client
import json
import os
import re
import socket
import statistics
import subprocess
import tempfile
import threading
import time

from serve_run import Served, example, program_args

HERE = os.path.dirname(os.path.abspath(__file__))
try:
    import sys
    sys.path.insert(0, os.path.join(HERE, "..", "support"))
    from validate_json import Schemas
    SCHEMAS = Schemas(os.path.join(HERE, "..", "..", "schema"))
except ImportError:  # no python3-jsonschema: the answers go unchecked
    SCHEMAS = None

PROGRAM, EXAMPLES, _ = program_args()
EXAMPLE_OF = {"design": ["worked.json"], "verify": ["verify.json"],
              "user": ["user-wire.json", "user-pitch.json", "user-coils.json"]}
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def request(served, method, path, body=None, headers=None, conn=None):
    own = conn is None
    conn = conn or http.client.HTTPConnection("127.0.0.1", served.port, timeout=120)
    h = {"Content-Type": "application/json"}
    h.update(headers or {})
    if isinstance(body, (dict, list)):
        body = json.dumps(body)
    if isinstance(body, str):
        body = body.encode()  # sent with the headers in one packet
    conn.request(method, path, body=body, headers=h)
    res = conn.getresponse()
    data = res.read()
    if own:
        conn.close()
    kind = answer_kind(path.split("?")[0], res.status)
    if SCHEMAS and kind and res.getheader("Content-Type", "").startswith("application/json"):
        faults = SCHEMAS.check(kind, data.decode("utf-8", "replace"))
        check(not faults, f"{method} {path}: the answer is no valid {kind} document: {faults[:3]}")
    return res, data


def answer_kind(path, status):
    """The schema of a JSON answer of the API."""
    if status >= 400:
        return "serve-error"
    if path in ("/api/fields", "/api/presets"):
        return "serve-" + path[len("/api/"):]
    if path in ("/api/design", "/api/verify", "/api/user", "/api/size"):
        return path[len("/api/"):]
    if path == "/api/materials":
        return "materials"
    return None


def command_json(args):
    run = subprocess.run([PROGRAM, *args, "--format", "json"], capture_output=True, text=True)
    return json.loads(run.stdout)


def test_same_as_command(served):
    """The API's task and result are the command's --task and --format json."""
    for command, files in EXAMPLE_OF.items():
        for name in files:
            path = os.path.join(EXAMPLES, name)
            for explain in (False, True):
                task = json.loads(example(EXAMPLES, name))
                args = [command, "--task", path] + (["--explain"] if explain else [])
                if explain:
                    task["explain"] = True
                res, data = request(served, "POST", "/api/" + command, task)
                check(res.status == 200, f"{name}: status {res.status}: {data[:200]}")
                check(json.loads(data) == command_json(args),
                      f"{name} explain={explain}: the API's result differs from the command's")
    # The sizing too: its task file's keys, its JSON.
    path = os.path.join(EXAMPLES, "size-hinge.json")
    res, data = request(served, "POST", "/api/size", example(EXAMPLES, "size-hinge.json"))
    check(res.status == 200 and json.loads(data) == command_json(["size", "--task", path]),
          f"size: the API's result differs from the command's: {data[:200]}")
    # Byte for byte, as the command writes it: the list, its explanation, the
    # library's answer beside it, a search that finds nothing.
    hinge = json.loads(example(EXAMPLES, "size-hinge.json"))
    for more in ({"top": 3}, {"top": 2, "explain": True},
                 {"top": 2, "verify-with-library": True, "rGhd": 900, "Klass_Spring": 2},
                 {"D1-max": 12, "explain": True}):
        task = dict(hinge, **more)
        with tempfile.TemporaryDirectory() as d:
            file = os.path.join(d, "task.json")
            with open(file, "w", encoding="utf-8") as f:
                json.dump(task, f)
            run = subprocess.run([PROGRAM, "size", "--task", file, "--format", "json"],
                                 capture_output=True)
        res, data = request(served, "POST", "/api/size", task)
        check(res.status == 200 and data == run.stdout,
              f"size {more}: the API's bytes differ from the command's: {data[:200]}")
    # The wire grades a task may name: the command's `materials` list; and a
    # task naming one gets the grade's figures, as the command gives them.
    res, data = request(served, "GET", "/api/materials")
    check(res.status == 200 and json.loads(data) == command_json(["materials"]),
          f"materials: the API's list differs from the command's: {data[:200]}")
    task = dict(json.loads(example(EXAMPLES, "verify.json")), Material="stainless 302")
    res, data = request(served, "POST", "/api/verify", task)
    check(res.status == 200 and
          json.loads(data)["standard"]["material"]["grade"] == "EN 10270-3 1.4310",
          f"verify with a grade: {data[:200]}")
    # A task in inches answers as the command answers it: in the record's units.
    verify = json.loads(example(EXAMPLES, "verify.json"))
    inches = dict(verify, units="us", D1=verify["D1"] / 25.4)
    res, data = request(served, "POST", "/api/verify", inches)
    check(res.status == 200 and abs(json.loads(data)["task"]["D1"] - verify["D1"]) < 1e-9,
          f"verify in inches: {data[:200]}")
    # The page's table of units and field texts come from the rule book.
    res, data = request(served, "GET", "/api/fields")
    fields = json.loads(data)
    units = {u["si"]: u for u in fields["units"]}
    check(units["mm"]["us"] == "in" and units["mm"]["us_in_si"] == 25.4, f"units: {units}")
    winding = [f for f in fields["standard"] if f["name"] == "Winding"][0]
    check(winding.get("texts") == ["left", "right"], f"Winding: {winding}")


def test_method_and_service_keys_as_the_command(served):
    """The second method, a temperature and a life reach the page's API as
    the command takes them, and the method that spoke is named."""
    path = os.path.join(EXAMPLES, "verify.json")
    keys = {"Method": "shigley", "Temperature": -20, "ResursN": 200000, "Rm": 1700}
    task = dict(json.loads(example(EXAMPLES, "verify.json")), **keys)
    res, data = request(served, "POST", "/api/verify", task)
    args = ["verify", "--task", path]
    for k, v in keys.items():
        args += ["--" + k, str(v)]
    mine = json.loads(data)
    check(res.status == 200 and mine == command_json(args),
          f"verify with the second method: the API's result differs: {data[:200]}")
    check(mine["standard"]["method"] == "shigley" and "Shigley" in mine["standard"]["basis"],
          "the second method is not named")


def test_downloads(served):
    """The parameter file is the library's own, byte for byte as `torsvit
    save` writes it; the report is a page to keep, not to run."""
    task = json.loads(example(EXAMPLES, "verify.json"))
    _, data = request(served, "POST", "/api/verify", task)
    result = json.loads(data)
    res, served_file = request(served, "POST", "/api/paramfile", {"spring": result["spring"]})
    check(res.status == 200, f"paramfile: status {res.status}")
    check("attachment" in (res.getheader("Content-Disposition") or ""), "paramfile: not an attachment")
    with tempfile.TemporaryDirectory() as d:
        spring = os.path.join(d, "result.json")
        with open(spring, "w", encoding="utf-8") as f:
            json.dump(result, f)
        out = os.path.join(d, "spring.tmp")
        subprocess.run([PROGRAM, "save", "--spring", spring, "--out", out], check=True,
                       capture_output=True)
        with open(out, "rb") as f:
            saved = f.read()
    check(served_file == saved, "paramfile: differs from the file torsvit save writes")
    lines = served_file.count(b"\n")
    check(lines == 43, f"paramfile: {lines} lines, not 43")

    res, page = request(served, "POST", "/api/report/design",
                        json.loads(example(EXAMPLES, "worked.json")))
    check(res.status == 200 and page.lstrip().startswith(b"<!DOCTYPE html"), "report: no page")
    check("attachment" in (res.getheader("Content-Disposition") or ""), "report: not an attachment")
    check(b"<script" not in page, "report: holds a script")
    check("script-src" not in (res.getheader("Content-Security-Policy") or "x"),
          "report: its policy allows scripts")
    check(b"EN 13906-3" in page and b"torsvit design --task task.json" in page,
          "report: lacks the verdict or the command that remakes it")
    res, page = request(served, "POST", "/api/report/size", example(EXAMPLES, "size-hinge.json"))
    check(res.status == 200 and b"Pareto front" in page and
          "attachment" in (res.getheader("Content-Disposition") or ""), "size report: no page")

    # The drawing the command writes for the same task, as a download.
    task = dict(json.loads(example(EXAMPLES, "verify.json")), Leg1=30, Leg2=40, Winding="left")
    res, sheet = request(served, "POST", "/api/drawing/verify", task)
    check(res.status == 200 and res.getheader("Content-Type") == "image/svg+xml",
          "drawing: no SVG")
    check("torsvit-drawing.svg" in (res.getheader("Content-Disposition") or ""),
          "drawing: not an attachment")
    with tempfile.TemporaryDirectory() as scratch:
        with open(os.path.join(scratch, "task.json"), "w", encoding="utf-8") as f:
            json.dump(task, f)
        drawn = os.path.join(scratch, "drawing.svg")
        subprocess.run([PROGRAM, "drawing", drawn, "--task", os.path.join(scratch, "task.json")],
                       check=True, capture_output=True)
        with open(drawn, "rb") as f:
            # One day apart at most: both are dated the day they are made.
            strip = lambda b: re.sub(rb"date [0-9-]+", b"", b)
            check(strip(f.read()) == strip(sheet), "drawing: not the command's drawing")

    # In the page's units: the report and drawing the command makes with
    # --units us for the same task (its footer names the command and the
    # day); the JSON answer stays in the record's units, and units the
    # server does not know are refused, naming the key.
    key = json.loads(request(served, "GET", "/api/fields")[1])["display_units_key"]
    with tempfile.TemporaryDirectory() as scratch:
        file = os.path.join(scratch, "task.json")
        with open(file, "w", encoding="utf-8") as f:
            json.dump(task, f)
        report, drawn = os.path.join(scratch, "r.html"), os.path.join(scratch, "d.svg")
        subprocess.run([PROGRAM, "verify", "--task", file, "--units", "us", "--report", report,
                        "--drawing", drawn], capture_output=True)
        footer = lambda b: re.sub(rb"<footer>.*?</footer>", b"", b, flags=re.S)
        res, page = request(served, "POST", "/api/report/verify", dict(task, **{key: "us"}))
        with open(report, "rb") as f:
            check(res.status == 200 and footer(page) == footer(f.read()),
                  "report in us: not the command's --units us report")
        check(b"torsvit verify --task task.json --units us</code>" in page,
              "report in us: its footer does not name the command that remakes it")
        res, sheet = request(served, "POST", "/api/drawing/verify", dict(task, **{key: "us"}))
        with open(drawn, "rb") as f:
            check(res.status == 200 and strip(sheet) == strip(f.read()),
                  "drawing in us: not the command's --units us drawing")
        check(b">0.7874 in" in sheet, "drawing in us: its outer diameter not in inches")
        # The sizing's report likewise, its Pareto fronts with it.
        size = os.path.join(EXAMPLES, "size-hinge.json")
        subprocess.run([PROGRAM, "size", "--task", size, "--units", "us", "--report", report],
                       capture_output=True)
        res, page = request(served, "POST", "/api/report/size",
                            dict(json.loads(example(EXAMPLES, "size-hinge.json")), **{key: "us"}))
        with open(report, "rb") as f:
            check(res.status == 200 and footer(page) == footer(f.read()) and b"lbf" in page,
                  "size report in us: not the command's --units us report")
    plain = request(served, "POST", "/api/verify", task)[1]
    check(request(served, "POST", "/api/verify", dict(task, **{key: "us"}))[1] == plain,
          "verify: the page's units changed the JSON answer")
    for bad in ("inch", 1, None):
        for path in ("/api/report/verify", "/api/drawing/verify", "/api/report/size"):
            body = dict(task if "size" not in path else json.loads(example(EXAMPLES,
                                                                             "size-hinge.json")))
            body[key] = bad
            res, data = request(served, "POST", path, body)
            check(res.status == 400 and json.loads(data).get("key") == key,
                  f"{path} {key}={bad!r}: status {res.status}: {data[:200]}")

    # The spring in 3D: a pose for the free spring and one for each working
    # point at the verdict's twist; a design's row picks its candidate.
    task = dict(task, M1=200, M2=400)
    res, data = request(served, "POST", "/api/model/verify", task)
    check(res.status == 200, f"model: status {res.status}: {data[:200]}")
    model = json.loads(data)
    poses = {p["name"]: p["twist"] for p in model["poses"]}
    res, data = request(served, "POST", "/api/verify", task)
    verdict = json.loads(data)["standard"]["points"]
    want = {"free": 0, **{k: round(v["angle"], 3) for k, v in verdict.items()
                          if k != "M3" and (v["angle"] or 0) > 0.01}}
    check(poses == want, f"model: poses {poses}, the verdict's {want}")
    check(model["wire"] == task["Dpr1"] and all(len(p["points"]) % 3 == 0 and
                                                len(p["points"]) > 30 for p in model["poses"]),
          "model: no wire or no centreline")
    worked = json.loads(example(EXAMPLES, "worked.json"))
    wires = [json.loads(request(served, "POST", "/api/model/design", dict(worked, row=r))[1])
             .get("wire") for r in (0, 1)]
    check(wires == [2.5, 2.8], f"model: the design's rows 0 and 1 have wires {wires}")
    res, step = request(served, "POST", "/api/step/verify", task)
    if res.status == 200:
        check(step.startswith(b"ISO-10303-21;") and
              "torsvit-spring.step" in (res.getheader("Content-Disposition") or ""),
              "step: no STEP file as a download")
    else:
        check(b"OpenCascade" in step, f"step: status {res.status}: {step[:200]}")


# Requests the server must refuse: (what, method, path, body, headers,
# status, words of the error).
def refusals(port):
    worked = json.loads(example(EXAMPLES, "worked.json"))
    nested = lambda n: "[" * n + "]" * n
    return [
        ("foreign Host (DNS rebinding)", "GET", "/", None, {"Host": "attacker.example"}, 403, "Host"),
        ("foreign Host on the API", "POST", "/api/design", worked,
         {"Host": f"attacker.example:{port}"}, 403, "Host"),
        ("Host of another port", "GET", "/", None, {"Host": f"127.0.0.1:{port + 1}"}, 403, "Host"),
        ("page of another site", "POST", "/api/design", worked,
         {"Origin": "http://attacker.example"}, 403, "Origin"),
        ("form post of another site", "POST", "/api/design", "M1=1",
         {"Content-Type": "application/x-www-form-urlencoded"}, 415, "application/json"),
        ("body over the limit", "POST", "/api/design", " " * (64 * 1024 + 1), {}, 413, "larger"),
        ("nesting one level too deep", "POST", "/api/design", nested(33), {}, 400, "nested deeper"),
        ("nesting at the limit is read", "POST", "/api/design", nested(32), {}, 400,
         "a task is a JSON object"),
        ("deep nesting inside a task", "POST", "/api/design",
         '{"M1":' * 2000 + "1" + "}" * 2000, {}, 400, "nested deeper"),
        ("not JSON", "POST", "/api/design", "{M1: 500", {}, 400, "not valid JSON"),
        ("a file name to save to", "POST", "/api/verify",
         dict(json.loads(example(EXAMPLES, "verify.json")), save="/tmp/x.tmp"), {}, 400,
         "writes no file"),
        ("a field of the wrong kind", "POST", "/api/design", dict(worked, D1="20"), {}, 400, "D1"),
        ("a row that is no row", "POST", "/api/model/design", dict(worked, row=-1), {}, 400,
         "row: the kept candidate's row"),
        ("a row the design did not keep", "POST", "/api/model/design", dict(worked, row=7), {},
         422, "no candidate of row 7"),
        ("an unknown key", "POST", "/api/design", dict(worked, d1=20), {}, 400, "did you mean"),
        ("a required input missing", "POST", "/api/design",
         {k: v for k, v in worked.items() if k != "M2"}, {}, 400, "M2: missing"),
        ("task for another command", "POST", "/api/verify", dict(worked, command="design"), {},
         400, "command"),
        ("user without its mode", "POST", "/api/user",
         {k: v for k, v in json.loads(example(EXAMPLES, "user-wire.json")).items() if k != "mode"},
         {}, 400, "mode"),
        ("a sizing report file", "POST", "/api/size",
         dict(json.loads(example(EXAMPLES, "size-hinge.json")), report="/tmp/x.html"), {}, 400,
         "report: the server does not take it"),
        ("a sizing tables folder", "POST", "/api/size",
         dict(json.loads(example(EXAMPLES, "size-hinge.json")), tables="/etc"), {}, 400,
         "tables: the server does not take it"),
        ("a sizing input that is no number", "POST", "/api/size",
         dict(json.loads(example(EXAMPLES, "size-hinge.json")), Arm="x"), {}, 400, "Arm"),
        ("a spring that is no object", "POST", "/api/paramfile", {"spring": 5}, {}, 400, "spring"),
        ("a calculation fetched", "GET", "/api/design", None, {}, 405, "POST"),
        ("the fields posted", "POST", "/api/fields", {}, {}, 405, "GET"),
        ("another method", "DELETE", "/", None, {}, 405, "GET or POST"),
        ("no such page", "GET", "/nothing.html", None, {}, 404, "nothing here"),
        ("a path out of the page", "GET", "/../../etc/passwd", None, {}, 404, ""),
        ("no such API", "POST", "/api/size2", {}, {}, 404, "no such API"),
    ]


def test_refusals(served):
    for what, method, path, body, headers, status, words in refusals(served.port):
        res, data = request(served, method, path, body, headers)
        check(res.status == status, f"{what}: status {res.status}, not {status}: {data[:200]}")
        try:
            error = json.loads(data)["error"]
        except (ValueError, KeyError):
            check(False, f"{what}: no JSON error but {data[:200]}")
            continue
        check(words in error, f"{what}: error {error!r} lacks {words!r}")
        check("default-src 'none'" in (res.getheader("Content-Security-Policy") or ""),
              f"{what}: no Content-Security-Policy")
    # The key of a bad field comes with the error, for the page to show it.
    _, data = request(served, "POST", "/api/design",
                      dict(json.loads(example(EXAMPLES, "worked.json")), D1="x"))
    check(json.loads(data).get("key") == "D1", "bad D1: the error names no key")
    # The key is the refusal's own field, whatever its sentence begins with:
    # a force given beside its moment, a strength without a rule, a sizing
    # option.
    worked = json.loads(example(EXAMPLES, "worked.json"))
    for what, path, task, key in [
            ("F1 beside M1", "/api/design", dict(worked, F1=10, Arm=50), "F1"),
            ("class 3 type 1", "/api/design", dict(worked, Klass_Spring=3, Typ_Spring=1,
                                                   UseInpTau=0), "Klass_Spring"),
            ("Winding", "/api/size", {"M2": 1000, "AngleN": 90, "D1": 20, "Winding": "up"},
             "Winding"),
            ("a sizing option", "/api/size",
             {"M2": 1000, "AngleN": 90, "D1": 20, "objective": "cheap"}, "objective"),
            ("a sizing force without its arm", "/api/size", {"F2": 40, "AngleN": 90, "D1": 20},
             "Arm"),
            ("a number read as 0", "/api/verify", None, "N_SpireA")]:
        if task is None:
            # A number below a double's range, as the JSON reader meets it.
            body = json.dumps(dict(json.loads(example(EXAMPLES, "verify.json")),
                                   N_SpireA=1)).replace('"N_SpireA": 1', '"N_SpireA": 1e-400')
            _, data = request(served, "POST", path, body)
            check(json.loads(data).get("key") == key, f"{what}: key {json.loads(data).get('key')!r}")
            continue
        _, data = request(served, "POST", path, task)
        check(json.loads(data).get("key") == key, f"{what}: key {json.loads(data).get('key')!r}")
    # Brackets inside a text, after an escaped quote, are no nesting.
    text = dict(json.loads(example(EXAMPLES, "worked.json")), Mat_Spring='\\"' + "[" * 20)
    res, data = request(served, "POST", "/api/design", text)
    check(res.status == 200, f"brackets in a text counted as nesting: {data[:200]}")
    # Two Host headers: one request cannot be for two servers.
    with socket.create_connection(("127.0.0.1", served.port), timeout=30) as s:
        s.sendall(f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{served.port}\r\nHost: attacker.example\r\n"
                  "Connection: close\r\n\r\n".encode())
        answer = b""
        while chunk := s.recv(65536):
            answer += chunk
    check(answer.startswith(b"HTTP/1.1 403"), f"two Host headers: {answer[:40]!r}")


def test_mangled_bodies(served):
    """Tasks with bytes changed at random are answered 200 or 400 with a
    JSON error, never anything else, and the server lives on."""
    import random
    rng = random.Random(19)
    conn = http.client.HTTPConnection("127.0.0.1", served.port, timeout=120)
    seeds = [example(EXAMPLES, n).encode() for n in ("worked.json", "verify.json", "user-coils.json")]
    commands = ["design", "verify", "user"]
    odd = []
    for k in range(300):
        i = k % 3
        body = bytearray(seeds[i])
        for _ in range(rng.randint(1, 4)):
            pos = rng.randrange(len(body))
            choice = rng.random()
            if choice < 0.4:
                body[pos] = rng.randrange(256)
            elif choice < 0.7:
                del body[pos]
            else:
                body[pos:pos] = rng.choice([b"[", b"{", b"\\", b'"', b"1e999", b"-", b"\xd0"])
        res, data = request(served, "POST", "/api/" + commands[i], bytes(body), conn=conn)
        if res.status == 200:
            continue
        try:
            ok = res.status == 400 and isinstance(json.loads(data)["error"], str)
        except (ValueError, KeyError):
            ok = False
        if not ok:
            odd.append((res.status, bytes(body)[:80], data[:120]))
    conn.close()
    check(not odd, f"{len(odd)} mangled tasks got neither a result nor a 400: {odd[:3]}")


def tasks():
    """Tasks whose answers all differ, for the clients to mix up if they could."""
    worked = json.loads(example(EXAMPLES, "worked.json"))
    verify = json.loads(example(EXAMPLES, "verify.json"))
    wire = json.loads(example(EXAMPLES, "user-wire.json"))
    out = []
    for d1 in (16, 18, 20, 22, 24):
        out.append(("design", dict(worked, D1=d1, explain=True)))
    for n in (6, 8, 10):
        out.append(("verify", dict(verify, N_Spire=n)))
    for n in (8, 12):
        out.append(("user", dict(wire, N_Spire=n)))
    return out


def test_many_clients(served):
    """Requests at once on many connections: each answer is the one its
    task gives alone (a design's rows are its own search's, never
    another's, though the states are reused), and none is turned away:
    64 kept-alive clients, one request each at a time, fit the
    calculations' workers and queue."""
    work = tasks()
    expected = []
    for command, task in work:
        _, data = request(served, "POST", "/api/" + command, task)
        expected.append(data)
    check(len(set(expected)) == len(expected), "the tasks do not all answer differently")
    clients, rounds = 64, 6
    wrong = []
    errors = []

    def client(k):
        try:
            conn = http.client.HTTPConnection("127.0.0.1", served.port, timeout=240)
            for r in range(rounds):
                i = (k * 7 + r * 3) % len(work)
                command, task = work[i]
                res, data = request(served, "POST", "/api/" + command, task, conn=conn)
                if res.status != 200 or data != expected[i]:
                    wrong.append((k, r, i, res.status))
            conn.close()
        except Exception as e:  # a dropped connection is a failure too
            errors.append(f"client {k}: {e!r}")

    threads = [threading.Thread(target=client, args=(k,)) for k in range(clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    check(not errors, f"clients failed: {errors[:3]}")
    check(not wrong, f"{len(wrong)} answers were not their task's own: {wrong[:5]}")


def test_timing(served):
    """The median time of one design of the worked example through the
    API, from this run (printed for the record; not a limit)."""
    task = json.loads(example(EXAMPLES, "worked.json"))
    conn = http.client.HTTPConnection("127.0.0.1", served.port, timeout=120)
    times = []
    for _ in range(31):
        start = time.perf_counter()
        res, _ = request(served, "POST", "/api/design", task, conn=conn)
        times.append(time.perf_counter() - start)
        check(res.status == 200, "timing: a design failed")
    conn.close()
    print(f"median of {len(times)} POST /api/design (worked example, kept-alive connection): "
          f"{statistics.median(times) * 1000:.2f} ms")


def test_tables_change():
    """The server keeps the tables read; a table removed, put back or
    rewritten in place at once shows in the very next answer, as the
    command, which reads them afresh, shows it."""
    tables_of = os.path.dirname(os.path.abspath(PROGRAM))
    worked = os.path.join(EXAMPLES, "worked.json")
    with tempfile.TemporaryDirectory() as folder:
        for name in os.listdir(tables_of):
            if name.lower().endswith(".dbf"):
                with open(os.path.join(tables_of, name), "rb") as f:
                    data = f.read()
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(data)
        catalogue = os.path.join(folder, "spces000.DBF")
        with open(catalogue, "rb") as f:
            kept = f.read()
        with open(os.path.join(folder, "spces001.DBF"), "rb") as f:
            other = f.read()

        def rewrite(data):
            with open(catalogue, "r+b") as f:  # the same file, written over
                f.truncate(0)
                f.write(data)

        steps = [("as shipped", lambda: None),
                 ("catalogue removed", lambda: os.remove(catalogue)),
                 ("catalogue put back", lambda: rewrite(kept) if os.path.exists(catalogue)
                  else open(catalogue, "wb").write(kept)),
                 ("catalogue rewritten in place", lambda: rewrite(other)),
                 ("catalogue rewritten back", lambda: rewrite(kept))]
        with Served(PROGRAM, "--tables", folder) as s:
            with open(worked, "rb") as f:
                task = f.read()
            conn = http.client.HTTPConnection("127.0.0.1", s.port, timeout=120)
            answers = []
            for what, change in steps:
                change()
                res, data = request(s, "POST", "/api/design", task, conn=conn)
                mine = json.loads(data)
                check(res.status == 200 and mine == command_json(
                    ["design", "--task", worked, "--tables", folder]),
                    f"tables {what}: the answer is not the command's on the same folder")
                answers.append(mine)
            conn.close()
        check(answers[1] != answers[0] and answers[3] != answers[2],
              "tables: a change of the catalogue changed no answer (the steps test nothing)")
        check(answers[2] == answers[0] and answers[4] == answers[0],
              "tables: the catalogue put back does not give the first answer again")


def test_listen_and_names():
    """--listen warns; --allow-host adds a name the Host header may carry."""
    with Served(PROGRAM, "--listen", "127.0.0.1", "--allow-host", "springs.test") as s:
        res, _ = request(s, "GET", "/api/fields", headers={"Host": f"springs.test:{s.port}"})
        check(res.status == 200, f"--allow-host: the named host is refused ({res.status})")
        res, _ = request(s, "GET", "/api/fields", headers={"Host": f"other.test:{s.port}"})
        check(res.status == 403, "--allow-host: another name is let in")
        # An idle kept-alive connection does not hold up the stop.
        idle = socket.create_connection(("127.0.0.1", s.port))
        err = s.stop()
        idle.close()
    check("warning" in err and "127.0.0.1" in err, f"--listen: no warning: {err!r}")


def main():
    with Served(PROGRAM) as served:
        res, data = request(served, "GET", "/")
        check(res.status == 200 and b"/app.js" in data, "the page is not served")
        check("script-src 'self'" in (res.getheader("Content-Security-Policy") or ""),
              "the page has no policy against outside scripts")
        test_same_as_command(served)
        test_method_and_service_keys_as_the_command(served)
        test_downloads(served)
        test_refusals(served)
        test_mangled_bodies(served)
        test_many_clients(served)
        test_timing(served)
    test_tables_change()
    test_listen_and_names()
    if failures:
        raise SystemExit(f"{len(failures)} failure(s)")
    print("serve HTTP: all passed")


if __name__ == "__main__":
    main()
