# SPDX-License-Identifier: MIT
"""A running `torsvit serve` for the tests: started on a free port of the
loopback address, stopped with SIGINT, and its own account of the stop
checked (exit status 0, no sanitizer report)."""

import os
import signal
import subprocess
import sys
import tempfile


class Served:
    def __init__(self, program, *args):
        self.err = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([program, "serve", "--port", "0", *args],
                                     stdout=subprocess.PIPE, stderr=self.err, text=True)
        line = self.proc.stdout.readline()
        if "http://" not in line:
            self.proc.kill()
            self.err.seek(0)
            raise RuntimeError("serve did not start: " + line + self.err.read().decode())
        self.url = line.split()[2]
        self.hostport = self.url.split("//")[1].rstrip("/")
        self.port = int(self.hostport.rsplit(":", 1)[1])

    def stop(self):
        """Ctrl-C: the server must end by itself, say so, and exit 0."""
        self.proc.send_signal(signal.SIGINT)
        try:
            out, _ = self.proc.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise AssertionError("serve did not stop within 60 s of SIGINT")
        self.err.seek(0)
        err = self.err.read().decode(errors="replace")
        assert self.proc.returncode == 0, f"serve exited {self.proc.returncode}:\n{err}"
        assert "stopped" in out, out
        for word in ("Sanitizer", "runtime error"):
            assert word not in err, err
        return err

    def __enter__(self):
        return self

    def __exit__(self, kind, value, tb):
        if self.proc.poll() is None:
            if kind is None:
                self.stop()
            else:
                self.proc.kill()
                self.proc.wait()
                self.err.seek(0)
                sys.stderr.write(self.err.read().decode(errors="replace"))
        return False


def program_args():
    if len(sys.argv) < 3:
        sys.exit("usage: test.py TORSVIT EXAMPLES_DIR [...]")
    return sys.argv[1], sys.argv[2], sys.argv[3:]


def example(folder, name):
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        return f.read()
