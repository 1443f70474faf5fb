# SPDX-License-Identifier: MIT
"""How long a probe request (GET /api/fields on a new connection) waits
for its answer while hostile clients work on `torsvit serve`: slow
headers, a slow body, idle connections, heavy sizing requests. Prints
the median of a few probes per attack; every wait is capped, so a server
that never answers shows the cap.
    attack.py TORSVIT [ATTACK ...] [-- SERVE_OPTION ...]
              (attacks: slow body idle heavy gone stop)
A measurement, not a test: its figures go into the notes."""

import json
import os
import signal
import socket
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serve_run import Served  # noqa: E402

CAP = 40.0  # seconds a probe waits at most
HEAVY = {"M2": 1000, "AngleN": 90, "D1-min": 1, "D1-max": 20, "D1-step": 0.005,
         "tolerance": 50, "index-min": 1, "index-max": 1e9, "materials": "all",
         "coil-step": 0.001}


def probe(port, cap=CAP):
    """Seconds until a whole answer to GET /api/fields, or cap."""
    start = time.monotonic()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=cap) as s:
            s.sendall(f"GET /api/fields HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                      "Connection: close\r\n\r\n".encode())
            data = b""
            while time.monotonic() - start < cap:
                s.settimeout(max(0.01, cap - (time.monotonic() - start)))
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
            if not data.startswith(b"HTTP/1.1 200"):
                return cap
    except OSError:
        return cap
    return min(cap, time.monotonic() - start)


def probes(port, count=5):
    """The median and the worst (mostly the first: a server that frees
    itself in time answers the later probes sooner)."""
    times = [probe(port) for _ in range(count)]
    return statistics.median(times), max(times)


class Trickle:
    """Connections that send their request one byte every `every` seconds."""

    def __init__(self, port, count, text, every=3.0):
        self.stop = threading.Event()
        self.socks = []
        for _ in range(count):
            s = socket.create_connection(("127.0.0.1", port))
            self.socks.append(s)
        self.text = text
        self.thread = threading.Thread(target=self.run, args=(every,), daemon=True)
        self.thread.start()

    def run(self, every):
        i = 0
        while not self.stop.is_set():
            for s in list(self.socks):
                try:
                    s.send(self.text[i % len(self.text):i % len(self.text) + 1])
                except OSError:
                    # closed by the server: the attacker comes back at once
                    self.socks.remove(s)
                    try:
                        self.socks.append(socket.create_connection(("127.0.0.1", self.port)))
                    except OSError:
                        pass
            i += 1
            self.stop.wait(every)

    def close(self):
        self.stop.set()
        self.thread.join()
        for s in self.socks:
            s.close()


def report(name, port, setup, teardown):
    thing = setup(port)
    time.sleep(2)
    med, worst = probes(port)
    teardown(thing)
    print(f"{name}: probe median {med:.3f} s, worst {worst:.3f} s (cap {CAP:.0f} s)", flush=True)


def slow(port):
    def setup(p):
        t = Trickle(p, 14, f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{p}\r\nX-A: {'a' * 500}\r\n".encode())
        t.port = p
        return t
    report("14 connections, one header byte every 3 s", port, setup, Trickle.close)


def body(port):
    def setup(p):
        head = (f"POST /api/design HTTP/1.1\r\nHost: 127.0.0.1:{p}\r\n"
                "Content-Type: application/json\r\nContent-Length: 1000\r\n\r\n").encode()
        t = Trickle(p, 0, b" ")
        t.port = p
        for _ in range(14):
            s = socket.create_connection(("127.0.0.1", p))
            s.sendall(head)
            t.socks.append(s)
        return t
    report("14 connections, one body byte every 3 s", port, setup, Trickle.close)


def idle(port):
    def setup(p):
        return [socket.create_connection(("127.0.0.1", p)) for _ in range(100)]
    report("100 idle connections", port, setup, lambda socks: [s.close() for s in socks])


def heavy_request(port, results, body=HEAVY, cap=CAP * 4):
    start = time.monotonic()
    payload = json.dumps(body).encode()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=cap) as s:
            s.sendall((f"POST /api/size HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                       "Content-Type: application/json\r\nConnection: close\r\n"
                       f"Content-Length: {len(payload)}\r\n\r\n").encode() + payload)
            data = b""
            while chunk := s.recv(65536):
                data += chunk
        results.append((time.monotonic() - start, data.split(b"\r\n", 1)[0].decode(),
                        data[-300:].decode(errors="replace")))
    except OSError as e:
        results.append((time.monotonic() - start, repr(e), ""))


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def heavy(port, served, count=14):
    results = []
    threads = [threading.Thread(target=heavy_request, args=(port, results), daemon=True)
               for _ in range(count)]
    for t in threads:
        t.start()
    time.sleep(2)
    med, worst = probes(port)
    print(f"{count} heavy /api/size bodies: probe median {med:.3f} s, worst {worst:.3f} s "
          f"(cap {CAP:.0f} s)", flush=True)
    end = time.monotonic() + 60
    for t in threads:
        t.join(timeout=max(0.1, end - time.monotonic()))
    if results:
        kinds = {}
        for took, status, _ in results:
            kinds.setdefault(status, []).append(took)
        for status, times in kinds.items():
            print(f"  {len(times)} answered {status!r}, median after {statistics.median(times):.3f} s")
    else:
        print("  no heavy answer within the probes")


def heavy_gone(port, served):
    """One heavy body whose client leaves after 2 s: does the search go on?"""
    payload = json.dumps(HEAVY).encode()
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall((f"POST /api/size HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
               "Content-Type: application/json\r\n"
               f"Content-Length: {len(payload)}\r\n\r\n").encode() + payload)
    time.sleep(2)
    s.close()
    time.sleep(1)
    a = cpu_seconds(served.proc.pid)
    time.sleep(5)
    b = cpu_seconds(served.proc.pid)
    print(f"heavy body, client gone: the server used {b - a:.2f} s of CPU in the 5 s after",
          flush=True)


def stop(port, served):
    """SIGTERM while heavy searches run; then a second one."""
    threads = [threading.Thread(target=heavy_request, args=(port, []), daemon=True)
               for _ in range(4)]
    for t in threads:
        t.start()
    time.sleep(2)
    start = time.monotonic()
    served.proc.send_signal(signal.SIGTERM)
    try:
        served.proc.wait(timeout=10)
        print(f"SIGTERM under 4 heavy searches: stopped after {time.monotonic() - start:.3f} s")
        return
    except subprocess.TimeoutExpired:
        pass
    served.proc.send_signal(signal.SIGTERM)
    try:
        served.proc.wait(timeout=10)
        print(f"SIGTERM: not stopped in 10 s; a second one stopped it after "
              f"{time.monotonic() - start:.3f} s")
    except subprocess.TimeoutExpired:
        served.proc.kill()
        print("SIGTERM twice: not stopped in 20 s (killed)")


def main():
    program = sys.argv[1]
    rest = sys.argv[2:]
    options = rest[rest.index("--") + 1:] if "--" in rest else []
    attacks = (rest[:rest.index("--")] if "--" in rest else rest) or [
        "slow", "body", "idle", "heavy", "gone", "stop"]
    for attack in attacks:
        served = Served(program, *options)
        try:
            print(f"quiet server: probe median {probes(served.port)[0]:.4f} s", flush=True)
            if attack == "heavy":
                heavy(served.port, served)
            elif attack == "gone":
                heavy_gone(served.port, served)
            elif attack == "stop":
                stop(served.port, served)
            else:
                globals()[attack](served.port)
        finally:
            if served.proc.poll() is None:
                served.proc.kill()
                served.proc.wait()


if __name__ == "__main__":
    main()
