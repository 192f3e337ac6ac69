#!/usr/bin/python3
"""menuhost --serve through a real HTTP client on the loopback address.

What the server refuses, with which status and words (a missing or wrong token, a foreign Host,
an action by GET, a body or header too large, a step the prompt would refuse); 1,000 requests in
a row on one connection and 8 clients at once, after which the session and the contract are
intact; and each way the session ends with its contract check: the page's end, quit typed on
standard input, and Ctrl-C (SIGINT).

    serve_test.py --program MENUHOST [--emulator WRAPPER] --game SAMPLE_GAME
                  --plugins PLUGIN_DIR --work WORK_DIR
"""

import argparse
import json
import os
import shutil
import socket
import subprocess
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from served_menuhost import Checks, ServedMenuhost  # noqa: E402


def start(options, name):
    work = os.path.join(options.work, name)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "scratch"))
    return ServedMenuhost(options.program, options.emulator,
                          ["--quiet", "--copy-of", options.game, "--scratch",
                           os.path.join(work, "scratch"), "--plugins", options.plugins], work)


def raw_request(port, data):
    """Bytes sent as they are (a request without a Host header); the status line's code."""
    with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
        s.sendall(data)
        answer = b""
        while b"\r\n" not in answer:
            chunk = s.recv(4096)
            if not chunk:
                break
            answer += chunk
    return int(answer.split(b" ", 2)[1]) if answer.startswith(b"HTTP/") else 0


def refusals(menuhost, t):
    base, port = menuhost.base, menuhost.port
    host = "127.0.0.1:%d" % port
    cases = [
        # name, method, path, body, headers, status, words in the answer
        ("the page", "GET", base, None, {}, 200, "<title>menuhost live</title>"),
        ("the page by localhost", "GET", base, None, {"Host": "localhost:%d" % port}, 200, None),
        ("no token", "GET", "/", None, {}, 403, "carries the session's token"),
        ("no token for a step", "POST", "/step", "load Main", {}, 403, None),
        ("a wrong token", "GET", "/" + "0" * 32 + "/state", None, {}, 403, None),
        ("a token cut short", "GET", base[:-2] + "/state", None, {}, 403, None),
        ("the token without its slash", "GET", base[:-1], None, {}, 308, None),
        ("a foreign Host", "GET", base + "state", None, {"Host": "evil.example:%d" % port},
         421, "answers only requests for " + host),
        ("another port in Host", "GET", base, None, {"Host": "127.0.0.1:1"}, 421, None),
        ("a step by GET", "GET", base + "step", None, {}, 405, "step takes POST only"),
        ("the end by GET", "GET", base + "end", None, {}, 405, None),
        ("the page by POST", "POST", base, "x", {}, 405, None),
        ("a file of the game folder", "GET", base + "options.ini", None, {}, 404, None),
        ("a path out of the token", "GET", base + "../menuhost.ini", None, {}, 404, None),
        ("a body too large", "POST", base + "step", "press 1 " + "x" * 5000, {}, 413,
         "holds 4096 bytes at most"),
        ("a header too large", "GET", base + "state", None, {"X-Big": "y" * 9000}, 431, None),
        ("an unknown step", "POST", base + "step", "pres 2", {}, 400,
         "unknown step \"pres\"; did you mean press? type help for the list"),
        ("a step the prompt's usage refuses", "POST", base + "step", "load a b", {}, 400,
         "usage: load [SCREEN]"),
        ("a step needing a screen", "POST", base + "step", "press 2", {}, 400,
         "press needs a screen and none is loaded"),
        ("two steps at once", "POST", base + "step", "load Main\nleave", {}, 400,
         "one step, on one line"),
    ]
    for name, method, path, body, headers, status, words in cases:
        try:
            got, answer_headers, text = menuhost.request(method, path, body, headers)
        except Exception as e:  # a refused request must still be answered
            t.check("refuses " + name, False, "no answer: %r" % e)
            continue
        said = text
        if answer_headers.get("content-type") == "application/json":
            said = json.loads(text).get("message", text)
        ok = got == status and (words is None or words in said)
        if status == 405:
            ok = ok and answer_headers.get("allow") in ("GET", "POST")
        if status == 308:
            ok = ok and answer_headers.get("location") == menuhost.url
        t.check("%s -> %d" % (name, status), ok, "got %d: %s" % (got, text[:300]))
    got = raw_request(port, ("GET %sstate HTTP/1.0\r\n\r\n" % base).encode())
    t.check("no Host header -> 421", got == 421, "got %d" % got)
    got = raw_request(port, b"\x16\x03\x01 not http at all\r\n\r\n")
    t.check("bytes that are no HTTP -> 400", got == 400, "got %d" % got)


def state(menuhost, connection=None):
    status, _, text = menuhost.request("GET", menuhost.base + "state", connection=connection)
    return status, (json.loads(text) if status == 200 else text)


def step(menuhost, line, connection=None):
    status, _, text = menuhost.request("POST", menuhost.base + "step", line,
                                       {"Content-Type": "text/plain"}, connection)
    return status, json.loads(text)


def many_requests(menuhost, t):
    status, s = step(menuhost, "load Main")
    t.check("a step loads the main screen", status == 200 and s["screen"] == "Main",
            "got %d: %r" % (status, s))
    t.check("the picture shows it", "v07.05.05</text>" in s["svg"] and "Main Menu" in s["svg"])
    # 1,000 requests in a row on one connection: steps, states and pictures.
    c = menuhost.connection()
    wrong = []
    for i in range(1000):
        kind = i % 4
        if kind == 0:
            status, s = step(menuhost, "update", c)
        elif kind == 1:
            status, s = state(menuhost, c)
        elif kind == 2:
            status, _, text = menuhost.request("GET", menuhost.base + "picture.svg", connection=c)
        else:
            status, s = step(menuhost, "expect screen Main", c)
            status = status if s.get("status") == "ok" else -1
        if status != 200:
            wrong.append((i, status))
    c.close()
    t.check("1,000 requests in a row all answered 200", not wrong, "%r" % wrong[:10])
    # 8 clients at once, each on its connection, stepping on the single-mission screen.
    step(menuhost, "press 3")
    errors = []

    def client(number):
        try:
            conn = menuhost.connection()
            for k in range(30):
                if k % 3 == 0:
                    got, s = step(menuhost, "select 6 2 %d" % ((number + k) % 5), conn)
                    if got != 200 or s["status"] != "ok":
                        errors.append((number, k, got, s.get("message")))
                elif k % 3 == 1:
                    got, _ = state(menuhost, conn)
                    if got != 200:
                        errors.append((number, k, got))
                else:
                    got, _, text = menuhost.request("GET", menuhost.base + "picture.svg",
                                                    connection=conn)
                    if got != 200 or not text.startswith("<svg"):
                        errors.append((number, k, got))
            conn.close()
        except Exception as e:
            errors.append((number, repr(e)))

    clients = [threading.Thread(target=client, args=(n,)) for n in range(8)]
    for c in clients:
        c.start()
    for c in clients:
        c.join(300)
    t.check("8 clients at once all answered", not errors, "%r" % errors[:10])
    status, s = step(menuhost, "expect screen SingleMission")
    t.check("the session is where the steps left it", status == 200 and s["status"] == "ok",
            "%d %r" % (status, s.get("said", s)))
    status, s = step(menuhost, "expect clean")
    t.check("the contract holds after them", status == 200 and s["status"] == "ok" and
            s["breachCount"] == 0, "%d %r" % (status, s.get("said", s)))


def port_taken(options, menuhost, t):
    """A second menuhost asked for the port the first one holds says so and ends with status 2."""
    work = os.path.join(options.work, "port-taken")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    command = ([options.emulator] if options.emulator else []) + [
        options.program, "--serve", str(menuhost.port), "--quiet", "--copy-of", options.game,
        "--scratch", work, "--plugins", options.plugins]
    done = subprocess.run(command, cwd=work, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=120, env=dict(os.environ, WINE_RUN_LIVE="1"))
    said = (done.stdout + done.stderr).decode("utf-8", "replace")
    t.check("a port already taken is refused with status 2",
            done.returncode == 2 and "cannot listen on 127.0.0.1:%d" % menuhost.port in said,
            "status %d: %s" % (done.returncode, said[-500:]))


def end_by_page(options, t):
    menuhost = start(options, "end-by-page")
    try:
        refusals(menuhost, t)
        port_taken(options, menuhost, t)
        many_requests(menuhost, t)
        status, _, text = menuhost.request("POST", menuhost.base + "end", "")
        s = json.loads(text) if status == 200 else {}
        t.check("the page's end makes the contract check", status == 200 and s.get("ended") and
                "contract check: clean" in s.get("check", ""), "%d %s" % (status, text[:300]))
        status, s = step(menuhost, "load Main")
        t.check("a step after the end -> 409", status == 409, "%d %r" % (status, s))
        code = menuhost.wait()
        t.check("menuhost ends with status 0", code == 0, "status %d\n%s" % (code,
                                                                      menuhost.output()[-2000:]))
        t.check("the terminal shows the contract check",
                "== contract check: clean" in menuhost.output(), menuhost.output()[-2000:])
    finally:
        menuhost.kill()


def end_by_quit(options, t):
    menuhost = start(options, "end-by-quit")
    try:
        # Steps piped in run beside the page, and the page follows them.
        menuhost.say("load Main")
        seen = None
        for _ in range(200):
            status, s = state(menuhost)
            if status == 200 and s["screen"] == "Main":
                seen = s
                break
            threading.Event().wait(0.05)
        t.check("a piped step shows on the page", seen is not None and
                seen["step"].startswith("stdin:1"), "%r" % (seen and seen["step"]))
        menuhost.say("quit")
        code = menuhost.wait()
        t.check("quit ends the session with the contract check, status 0",
                code == 0 and "== contract check: clean" in menuhost.output(),
                "status %d\n%s" % (code, menuhost.output()[-2000:]))
    finally:
        menuhost.kill()


def end_by_interrupt(options, t):
    menuhost = start(options, "end-by-interrupt")
    try:
        step(menuhost, "load Main")
        menuhost.interrupt()
        code = menuhost.wait()
        t.check("Ctrl-C ends the session with the contract check, status 0",
                code == 0 and "== contract check: clean" in menuhost.output(),
                "status %d\n%s" % (code, menuhost.output()[-2000:]))
    finally:
        menuhost.kill()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--emulator", default="")
    parser.add_argument("--game", required=True)
    parser.add_argument("--plugins", required=True)
    parser.add_argument("--work", required=True)
    options = parser.parse_args()
    t = Checks("serve_test")
    end_by_page(options, t)
    end_by_quit(options, t)
    # Under Wine, SIGINT reaches menuhost.exe as the console's Ctrl-C.
    end_by_interrupt(options, t)
    return t.finish()


if __name__ == "__main__":
    sys.exit(main())
