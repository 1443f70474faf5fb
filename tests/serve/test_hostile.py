# SPDX-License-Identifier: MIT
"""torsvit serve against hostile local clients, through raw sockets on
127.0.0.1: framing that two readers could take apart differently is
refused, slow and idle connections do not lock others out, every
computation has a budget and stops when its client goes, and a stop is
quick. Every wait is bounded; times are compared with the attack's own
length or the quiet server's, not with a figure of this machine.
    test_hostile.py TORSVIT EXAMPLES_DIR"""

import json
import os
import signal
import socket
import subprocess
import threading
import time

from serve_run import Served, example, program_args

PROGRAM, EXAMPLES, _ = program_args()
failures = []
# The search: 154 s of one worker before, and with D1-max 500 hours.
HEAVY = {"M2": 1000, "AngleN": 90, "D1-min": 1, "D1-max": 20, "D1-step": 0.005,
         "tolerance": 50, "index-min": 1, "index-max": 1e9, "materials": "all",
         "coil-step": 0.001}
# A server that takes the search (--search-combinations 1e16).
HEAVY_TAKEN = ("--search-combinations", "1e16")


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def connect(port, timeout=30):
    return socket.create_connection(("127.0.0.1", port), timeout=timeout)


def read_all(s, limit=30.0):
    """Everything the server sends until it closes, or `limit` seconds."""
    data = b""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        s.settimeout(max(0.01, end - time.monotonic()))
        try:
            chunk = s.recv(65536)
        except socket.timeout:
            break
        except ConnectionResetError:
            break
        if not chunk:
            break
        data += chunk
    return data


def answers(data):
    """The answers in a stream of bytes: (status, headers, body) each."""
    out = []
    while data.startswith(b"HTTP/1.1 "):
        head, _, rest = data.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        status = int(lines[0].split()[1])
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        length = int(headers.get("content-length", "0"))
        if status == 100:
            length = 0
        out.append((status, headers, rest[:length]))
        data = rest[length:]
    return out


def exchange(port, raw, limit=30.0):
    with connect(port) as s:
        s.sendall(raw)
        return answers(read_all(s, limit))


def host(port):
    return f"127.0.0.1:{port}"


def post(port, path, body, extra=""):
    payload = body if isinstance(body, bytes) else json.dumps(body).encode()
    return (f"POST {path} HTTP/1.1\r\nHost: {host(port)}\r\nContent-Type: application/json\r\n"
            f"Connection: close\r\n{extra}Content-Length: {len(payload)}\r\n\r\n").encode() + payload


def test_framing(served):
    """Each way to frame a request that a proxy and this server could read
    differently is refused, and the connection closed after the refusal."""
    p = served.port
    worked = example(EXAMPLES, "worked.json").encode()
    n = len(worked)
    h = f"Host: {host(p)}\r\nContent-Type: application/json\r\n"
    cases = [
        ("two different Content-Length", f"POST /api/design HTTP/1.1\r\n{h}Content-Length: {n}\r\n"
         f"Content-Length: {n + 5}\r\n\r\n".encode() + worked + b"GET /", 400, "more than one"),
        ("two equal Content-Length", f"POST /api/design HTTP/1.1\r\n{h}Content-Length: {n}\r\n"
         f"Content-Length: {n}\r\n\r\n".encode() + worked, 400, "more than one"),
        ("Content-Length with chunked", f"POST /api/design HTTP/1.1\r\n{h}Content-Length: {n}\r\n"
         "Transfer-Encoding: chunked\r\n\r\n".encode() + worked, 400, "together"),
        ("chunked alone", f"POST /api/design HTTP/1.1\r\n{h}Transfer-Encoding: chunked\r\n\r\n"
         "0\r\n\r\n".encode(), 411, "Content-Length"),
        ("Content-Length +N", f"POST /api/design HTTP/1.1\r\n{h}Content-Length: +{n}\r\n\r\n"
         .encode() + worked, 400, "digits only"),
        ("Content-Length as a list", f"POST /api/design HTTP/1.1\r\n{h}Content-Length: {n}, {n}"
         "\r\n\r\n".encode() + worked, 400, "digits only"),
        ("a header without a colon", f"GET / HTTP/1.1\r\nHost: {host(p)}\r\nNoColonHere\r\n\r\n"
         .encode(), 400, "no colon"),
        ("a folded header", f"GET / HTTP/1.1\r\nHost: {host(p)}\r\nX-A: a\r\n b\r\n\r\n".encode(),
         400, "folded"),
        ("a NUL in a header", f"GET / HTTP/1.1\r\nHost: {host(p)}\r\nX-A: a\0b\r\n\r\n".encode(),
         400, "control character"),
        ("space before the colon", f"GET / HTTP/1.1\r\nHost: {host(p)}\r\nX-A : b\r\n\r\n"
         .encode(), 400, "header name"),
        ("a bare LF", f"GET / HTTP/1.1\nHost: {host(p)}\n\n".encode(), 400, "CR LF"),
        ("a lone CR", f"GET / HTTP/1.1\r\nHost: {host(p)}\rX: y\r\n\r\n".encode(), 400, "CR"),
        ("an encoded body", post(p, "/api/design", worked, "Content-Encoding: gzip\r\n"), 415,
         "Content-Encoding"),
        ("an unknown method", f"BREW / HTTP/1.1\r\nHost: {host(p)}\r\n\r\n".encode(), 501,
         "BREW"),
        ("another version", f"GET / HTTP/2.0\r\nHost: {host(p)}\r\n\r\n".encode(), 505, "HTTP/1.1"),
        ("no version", f"GET /\r\nHost: {host(p)}\r\n\r\n".encode(), 400, "request line"),
        ("a request line over 8 KiB", f"GET /{'a' * 9000} HTTP/1.1\r\n\r\n".encode(), 414, "8 KiB"),
        ("a header over 16 KiB", f"GET / HTTP/1.1\r\nHost: {host(p)}\r\nX: {'a' * 17000}\r\n\r\n"
         .encode(), 431, "16 KiB"),
        ("65 header lines", (f"GET / HTTP/1.1\r\nHost: {host(p)}\r\n" + "X: y\r\n" * 65 + "\r\n")
         .encode(), 431, "64 lines"),
        ("an Expect of something else", f"GET / HTTP/1.1\r\nHost: {host(p)}\r\nExpect: magic\r\n"
         "\r\n".encode(), 417, "100-continue"),
        ("two Origin headers", post(p, "/api/design", worked, f"Origin: http://{host(p)}\r\n"
                                    "Origin: http://attacker.example\r\n"), 403, "Origin"),
        ("an empty Origin", post(p, "/api/design", worked, "Origin:\r\n"), 403, "Origin"),
        ("an absolute address of another host", f"GET http://attacker.example/ HTTP/1.1\r\n"
         f"Host: {host(p)}\r\n\r\n".encode(), 400, "names the host"),
        ("an https address", f"GET https://{host(p)}/ HTTP/1.1\r\nHost: {host(p)}\r\n\r\n"
         .encode(), 400, "plain HTTP"),
        ("a body over 64 KiB, refused by its length", post(p, "/api/design", b" " * 70000), 413,
         "64 KiB"),
        ("the sizing's top beyond the limit", post(p, "/api/size", dict(
            json.loads(example(EXAMPLES, "size-hinge.json")), top=100000)), 422, "top: "),
        ("the issue's search, beyond the combinations", post(p, "/api/size", HEAVY), 422,
         "limit of 10¹⁰"),
        ("a trailing slash on the fields", f"GET /api/fields/ HTTP/1.1\r\nHost: {host(p)}\r\n\r\n"
         .encode(), 404, "no such API: /api/fields/"),
        ("a method HTTP has but this server not", f"PUT / HTTP/1.1\r\nHost: {host(p)}\r\n"
         "Content-Length: 0\r\n\r\n".encode(), 405, "GET or POST"),
    ]
    for what, raw, status, words in cases:
        got = exchange(p, raw)
        if not got:
            check(False, f"{what}: no answer")
            continue
        code, headers, body = got[0]
        check(code == status, f"{what}: status {code}, not {status}: {body[:200]!r}")
        try:
            error = json.loads(body)["error"]
        except (ValueError, KeyError):
            check(False, f"{what}: no JSON error: {body[:200]!r}")
            continue
        check(words in error, f"{what}: error {error!r} lacks {words!r}")
        # A request whose framing was sound may be followed by another.
        if status not in (403, 404, 405, 422) and "absolute address of another" not in what:
            check(headers.get("connection") == "close" and len(got) == 1,
                  f"{what}: the connection is not closed after the refusal ({len(got)} answers)")
    # The refusal of the top names the key for the page.
    got = exchange(p, post(p, "/api/size", dict(json.loads(example(EXAMPLES, "size-hinge.json")),
                                                  top=100000)))
    check(got and json.loads(got[0][2]).get("key") == "top", f"top: no key: {got[:1]}")


def test_methods_and_forms(served):
    """HEAD is GET without the body; an absolute address is taken (the
    messages of a bad path say what is wrong); Range is not taken, so a
    file goes out once whatever the ranges; pipelined requests each get
    their answer, in order; a client that waits for 100 Continue gets it."""
    p = served.port
    whole = exchange(p, f"GET /app.js HTTP/1.1\r\nHost: {host(p)}\r\nConnection: close\r\n\r\n"
                     .encode())
    head = exchange(p, f"HEAD /app.js HTTP/1.1\r\nHost: {host(p)}\r\nConnection: close\r\n\r\n"
                    .encode())
    check(head and head[0][0] == 200 and head[0][2] == b"" and
          head[0][1]["content-length"] == str(len(whole[0][2])),
          f"HEAD: {head[:1]!r} against {len(whole[0][2])} bytes")
    got = exchange(p, f"GET http://{host(p)}/api/fields HTTP/1.1\r\nHost: {host(p)}\r\n"
                   "Connection: close\r\n\r\n".encode())
    check(got and got[0][0] == 200 and b'"inputs"' in got[0][2],
          f"absolute address: {got[:1]!r}")
    ranges = "bytes=" + ",".join(["0-"] * 2000)
    with connect(p) as s:
        s.sendall(f"GET /app.js HTTP/1.1\r\nHost: {host(p)}\r\nRange: {ranges}\r\n"
                  "Connection: close\r\n\r\n".encode())
        data = read_all(s)
    got = answers(data)
    check(got and got[0][0] == 200 and got[0][2] == whole[0][2] and
          len(data) < len(whole[0][2]) + 2000,
          f"Range: {len(data)} bytes for a file of {len(whole[0][2])}")
    # Ten requests in one packet: ten answers, in order.
    paths = ["/api/fields", "/app.js", "/", "/api/presets", "/nothing"] * 2
    raw = "".join(f"GET {q} HTTP/1.1\r\nHost: {host(p)}\r\n\r\n" for q in paths)
    raw += f"GET /app.css HTTP/1.1\r\nHost: {host(p)}\r\nConnection: close\r\n\r\n"
    start = time.monotonic()
    got = exchange(p, raw.encode())
    took = time.monotonic() - start
    check([a[0] for a in got] == [200, 200, 200, 200, 404] * 2 + [200],
          f"pipelined: {[a[0] for a in got]}")
    check(took < 5, f"pipelined: {took:.1f} s for eleven answers (a hang before the close)")
    # An HTTP/1.0 client keeps its connection only when it asks, and is told.
    got = exchange(p, (f"GET / HTTP/1.0\r\nHost: {host(p)}\r\nConnection: keep-alive\r\n\r\n"
                       f"GET /app.css HTTP/1.0\r\nHost: {host(p)}\r\n\r\n").encode())
    check([(a[0], a[1].get("connection")) for a in got] == [(200, "keep-alive"), (200, "close")],
          f"HTTP/1.0: {[(a[0], a[1].get('connection')) for a in got]}")
    # Mixed: calculations in a pipeline come back in order too.
    worked = example(EXAMPLES, "worked.json")
    verify = example(EXAMPLES, "verify.json")
    raw = b""
    for body in (worked, verify, worked):
        raw += (f"POST /api/{json.loads(body).get('command', 'design' if body == worked else 'verify')}"
                f" HTTP/1.1\r\nHost: {host(p)}\r\nContent-Type: application/json\r\n"
                f"Content-Length: {len(body.encode())}\r\n\r\n").encode() + body.encode()
    raw += f"GET / HTTP/1.1\r\nHost: {host(p)}\r\nConnection: close\r\n\r\n".encode()
    got = exchange(p, raw)
    commands = [json.loads(a[2]).get("command") for a in got[:3]]
    check(commands == ["design", "verify", "design"] and len(got) == 4,
          f"pipelined calculations: {commands}, {len(got)} answers")
    # The header first, the body a moment later: the body is waited for.
    with connect(p) as s:
        body = worked.encode()
        s.sendall(f"POST /api/design HTTP/1.1\r\nHost: {host(p)}\r\nContent-Type: "
                  f"application/json\r\nExpect: 100-continue\r\nConnection: close\r\n"
                  f"Content-Length: {len(body)}\r\n\r\n".encode())
        s.settimeout(10)
        first = s.recv(100)
        check(first.startswith(b"HTTP/1.1 100 Continue\r\n\r\n"), f"no 100 Continue: {first!r}")
        time.sleep(0.3)
        s.sendall(body[:10])
        time.sleep(0.3)
        s.sendall(body[10:])
        got = answers(read_all(s))
    check(got and got[0][0] == 200, f"a body in parts: {got[:1]!r}")


class Trickle:
    """Connections sending their request one byte every `every` seconds."""

    def __init__(self, port, count, head, every=1.0):
        self.socks = [connect(port) for _ in range(count)]
        for s in self.socks:
            s.sendall(head)
        self.ended = {}
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run, args=(every,), daemon=True)
        self.start = time.monotonic()
        self.thread.start()

    def run(self, every):
        while not self.stop.is_set():
            for i, s in enumerate(self.socks):
                if i in self.ended:
                    continue
                try:
                    s.send(b"a")
                except OSError:
                    self.ended[i] = time.monotonic() - self.start
            self.stop.wait(every)

    def close(self):
        self.stop.set()
        self.thread.join()
        for s in self.socks:
            s.close()


def probe(port, limit=30.0):
    start = time.monotonic()
    got = exchange(port, f"GET /api/fields HTTP/1.1\r\nHost: {host(port)}\r\nConnection: close"
                   "\r\n\r\n".encode(), limit)
    return time.monotonic() - start, got[0][0] if got else None


def test_slow_clients(served):
    """Fifty connections sending a header (or a body) a byte a second hold
    no one up: a probe is answered while they go on, and each of them is
    answered 408 and closed once the request deadline (10 s) is past."""
    p = served.port
    quiet = min(probe(p)[0] for _ in range(3))
    header = Trickle(p, 25, f"GET / HTTP/1.1\r\nHost: {host(p)}\r\nX-Slow: ".encode())
    body = Trickle(p, 25, (f"POST /api/design HTTP/1.1\r\nHost: {host(p)}\r\nContent-Type: "
                           "application/json\r\nContent-Length: 1000\r\n\r\n").encode())
    time.sleep(1.5)
    took, status = probe(p)
    check(status == 200, f"slow clients: the probe got {status}")
    # The attack goes on for 10 s or more; the probe must not wait for its end.
    check(took < 2.5, f"slow clients: the probe waited {took:.2f} s (quiet {quiet:.4f} s)")
    got = answers(read_all(header.socks[0], 40))
    check(got and got[0][0] == 408, f"slow header: not answered 408: {got[:1]!r}")
    got = answers(read_all(body.socks[0], 40))
    check(got and got[0][0] == 408, f"slow body: not answered 408: {got[:1]!r}")
    elapsed = time.monotonic() - header.start
    check(9 <= elapsed < 40, f"slow clients: refused after {elapsed:.1f} s, not about 10 s")
    header.close()
    body.close()


def test_idle_connections(served):
    """A hundred idle connections do not make a new client wait, and are
    closed once idle for 5 s."""
    p = served.port
    idle = [connect(p) for _ in range(100)]
    time.sleep(0.5)
    took, status = probe(p)
    check(status == 200 and took < 2.5, f"idle connections: the probe got {status} in {took:.2f} s")
    start = time.monotonic()
    closed = read_all(idle[0], 40) == b"" and time.monotonic() - start < 40
    check(closed, "idle connections: not closed within 40 s")
    for s in idle:
        s.close()


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def test_searches():
    """Searches beyond what the sizing's workers take at once are answered
    503 at once; the quick calculations and the page are answered
    meanwhile; the searches stop when their clients go."""
    with Served(PROGRAM, *HEAVY_TAKEN) as served:
        searches(served)


def searches(served):
    p = served.port
    worked = example(EXAMPLES, "worked.json").encode()
    socks = []
    for _ in range(12):
        s = connect(p, timeout=60)
        payload = json.dumps(HEAVY).encode()
        s.sendall((f"POST /api/size HTTP/1.1\r\nHost: {host(p)}\r\nContent-Type: application/json"
                   f"\r\nContent-Length: {len(payload)}\r\n\r\n").encode() + payload)
        socks.append(s)
    time.sleep(0.5)
    took, status = probe(p)
    check(status == 200 and took < 2.5, f"searches: the probe got {status} in {took:.2f} s")
    start = time.monotonic()
    got = exchange(p, post(p, "/api/design", worked))
    took = time.monotonic() - start
    check(got and got[0][0] == 200 and took < 5,
          f"searches: a design waited {took:.2f} s ({got[0][0] if got else None})")
    busy = 0
    for s in socks:
        s.settimeout(0.2)
        try:
            if s.recv(100).startswith(b"HTTP/1.1 503"):
                busy += 1
        except socket.timeout:
            pass
    check(busy >= 1, "searches: twelve at once, none answered 503")
    for s in socks:
        s.close()
    time.sleep(0.5)
    a = cpu_seconds(served.proc.pid)
    time.sleep(2)
    used = cpu_seconds(served.proc.pid) - a
    check(used < 0.5, f"searches: the server used {used:.2f} s of CPU in the 2 s after their "
                      "clients had gone")


def test_time_budget():
    """A search past --search-seconds is refused, naming the budget."""
    with Served(PROGRAM, "--search-seconds", "0.5", *HEAVY_TAKEN) as s:
        start = time.monotonic()
        got = exchange(s.port, post(s.port, "/api/size", HEAVY), 60)
        took = time.monotonic() - start
        check(got and got[0][0] == 422 and b"budget of 0.5 s" in got[0][2],
              f"time budget: {got[:1]!r}")
        # The search alone takes minutes.
        check(took < 30, f"time budget: answered after {took:.1f} s")
    run = subprocess.run([PROGRAM, "serve", "--port", "0", "--search-seconds", "0"],
                         capture_output=True, text=True, timeout=30)
    check(run.returncode == 2 and "--search-seconds" in run.stderr,
          f"--search-seconds 0: {run.returncode} {run.stderr!r}")


def test_stop_under_load():
    """SIGTERM while searches run stops the server within a second or so
    (the searches are told to end); two signals stop it too."""
    for signals in (1, 2):
        s = Served(PROGRAM, *HEAVY_TAKEN)
        socks = []
        for _ in range(3):
            c = connect(s.port, timeout=60)
            c.sendall(post(s.port, "/api/size", HEAVY))
            socks.append(c)
        time.sleep(0.5)
        start = time.monotonic()
        for _ in range(signals):
            s.proc.send_signal(signal.SIGTERM)
            time.sleep(0.05)
        try:
            s.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            s.proc.kill()
        took = time.monotonic() - start
        check(took < 5, f"{signals} SIGTERM under load: stopped after {took:.1f} s")
        check(s.proc.returncode in (0, 128 + signal.SIGTERM),
              f"{signals} SIGTERM: exit status {s.proc.returncode}")
        for c in socks:
            c.close()


def main():
    with Served(PROGRAM) as served:
        test_framing(served)
        test_methods_and_forms(served)
        test_slow_clients(served)
        test_idle_connections(served)
        took, status = probe(served.port)
        check(status == 200, "the server does not answer after the attacks")
    test_searches()
    test_time_budget()
    test_stop_under_load()
    if failures:
        raise SystemExit(f"{len(failures)} failure(s)")
    print("serve hostile: all passed")


if __name__ == "__main__":
    main()
