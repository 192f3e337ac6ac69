"""menuhost --serve as a child process, for the live view's tests.

Starts the program (under the configuration's emulator: Wine for the Windows builds), reads the
address it prints, keeps reading what it says so that it never blocks on a full pipe, and ends it:
by a "quit" line on its standard input, by SIGINT (Ctrl-C), or by the page's end.
"""

import http.client
import os
import re
import shlex
import signal
import subprocess
import threading
import time


class ServedMenuhost:
    def __init__(self, program, emulator, args, cwd, start_timeout=90):
        command = ([emulator] if emulator else []) + [program, "--serve"] + list(args)
        env = dict(os.environ)
        env["WINE_RUN_LIVE"] = "1"  # cmake/wine-run.sh: the output as it comes
        env.pop("NO_COLOR", None)
        self.command = " ".join(shlex.quote(c) for c in command)
        self.process = subprocess.Popen(
            command, cwd=cwd, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, start_new_session=True)
        self.lines = []
        self._lock = threading.Lock()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        deadline = time.monotonic() + start_timeout
        self.url = None
        while time.monotonic() < deadline and self.url is None:
            with self._lock:
                for line in self.lines:
                    m = re.search(r"served at (http://127\.0\.0\.1:(\d+)(/[0-9a-f]{32}/))", line)
                    if m:
                        self.url, self.port, self.base = m.group(1), int(m.group(2)), m.group(3)
            if self.process.poll() is not None and self.url is None:
                break
            time.sleep(0.05)
        if self.url is None:
            self.kill()
            raise RuntimeError("menuhost printed no address to serve at:\n" + self.output())

    def _read(self):
        for raw in iter(self.process.stdout.readline, b""):
            with self._lock:
                # Windows programs end their lines with CR LF.
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\r\n"))

    def output(self):
        with self._lock:
            return "\n".join(self.lines)

    def connection(self, timeout=60):
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)

    def request(self, method, path, body=None, headers=None, connection=None):
        """One request; returns (status, headers as a dict of lower-case names, body text)."""
        own = connection is None
        c = connection or self.connection()
        try:
            c.request(method, path, body=body, headers=headers or {})
            r = c.getresponse()
            data = r.read().decode("utf-8")
            return r.status, {k.lower(): v for k, v in r.getheaders()}, data
        finally:
            if own:
                c.close()

    def say(self, line):
        self.process.stdin.write((line + "\n").encode())
        self.process.stdin.flush()

    def interrupt(self):
        os.kill(self.process.pid, signal.SIGINT)

    def wait(self, timeout=60):
        """The exit status, once the program has ended."""
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise RuntimeError("menuhost did not end within %d s:\n%s" % (timeout, self.output()))
        self._reader.join(10)
        return status

    def kill(self):
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait(10)


class Checks:
    """A test's checks: each named, each failure said, one closing line, an exit status."""

    def __init__(self, title):
        self.title = title
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print("ok      %s" % name, flush=True)
        else:
            self.failed += 1
            print("FAILED  %s%s" % (name, (": " + detail) if detail else ""), flush=True)
        return ok

    def finish(self):
        print("%s: %d passed, %d failed" % (self.title, self.passed, self.failed), flush=True)
        return 1 if self.failed else 0
