#!/usr/bin/env python3
"""web/serve.py as a hostile client meets it: only the game's files, no listing, no build files, no
links, 400 for requests that are not plain paths, idle connections closed, one line for a busy port.

usage: web/test_serve.py"""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import serve  # noqa: E402


def ask(port, raw, wait=5):
    """Sends raw bytes, returns the status code of the answer (0: closed without one)."""
    s = socket.create_connection(("127.0.0.1", port), timeout=wait)
    s.sendall(raw)
    data = b""
    try:
        while b"\r\n" not in data:
            chunk = s.recv(4096)
            if not chunk:
                break
            data += chunk
    finally:
        s.close()
    parts = data.split(b" ", 2)
    return int(parts[1]) if len(parts) > 1 and parts[1].isdigit() else 0


def main():
    d = tempfile.mkdtemp(prefix="umbra-serve-")
    for name in ("index.html", "game.js", "game.wasm", "game.data", "status.js", "CMakeCache.txt", "Makefile",
                 "cmake_install.cmake", ".hidden.js"):
        with open(os.path.join(d, name), "w") as f:
            f.write(name)
    os.mkdir(os.path.join(d, "tests"))
    with open(os.path.join(d, "tests", "test_readers.js"), "w") as f:
        f.write("x")
    with open(os.path.join(d, "..", os.path.basename(d) + "-secret.js"), "w") as f:
        f.write("secret")
    os.symlink("/etc/passwd", os.path.join(d, "out.js"))
    os.symlink("index.html", os.path.join(d, "alias.html"))
    os.mkdir(os.path.join(d, "folder.js"))

    server = serve.Server(d, idle=1)
    port = server.port
    failures = []
    cases = [
        (b"GET / HTTP/1.1\r\nHost: x\r\n\r\n", 200, "the page"),
        (b"GET /index.html?level=3&debug HTTP/1.1\r\n\r\n", 200, "the page with a query"),
        (b"GET /game.js HTTP/1.1\r\n\r\n", 200, "the game"),
        (b"GET /game.wasm HTTP/1.1\r\n\r\n", 200, "the game"),
        (b"HEAD /game.data HTTP/1.1\r\n\r\n", 200, "the data, HEAD"),
        (b"GET /CMakeCache.txt HTTP/1.1\r\n\r\n", 404, "a build file"),
        (b"GET /Makefile HTTP/1.1\r\n\r\n", 404, "a build file"),
        (b"GET /cmake_install.cmake HTTP/1.1\r\n\r\n", 404, "a build file"),
        (b"GET /.hidden.js HTTP/1.1\r\n\r\n", 404, "a hidden file"),
        (b"GET /tests/ HTTP/1.1\r\n\r\n", 404, "a listing"),
        (b"GET /tests/test_readers.js HTTP/1.1\r\n\r\n", 404, "a subfolder's file"),
        (b"GET /folder.js HTTP/1.1\r\n\r\n", 404, "a folder named like a file"),
        (b"GET /out.js HTTP/1.1\r\n\r\n", 404, "a link out"),
        (b"GET /alias.html HTTP/1.1\r\n\r\n", 404, "a link inside"),
        (b"GET /../" + os.path.basename(d).encode() + b"-secret.js HTTP/1.1\r\n\r\n", 404, "a climb"),
        (b"GET /%2e%2e/" + os.path.basename(d).encode() + b"-secret.js HTTP/1.1\r\n\r\n", 404,
         "a quoted climb"),
        (b"GET /%00 HTTP/1.1\r\n\r\n", 400, "a NUL"),
        (b"GET /game.js%00.html HTTP/1.1\r\n\r\n", 400, "a NUL inside"),
        (b"GET /%ff%fe.js HTTP/1.1\r\n\r\n", 400, "not UTF-8"),
        (b"GET /a\\b.js HTTP/1.1\r\n\r\n", 400, "a backslash"),
        (b"GET game.js HTTP/1.1\r\n\r\n", 400, "no leading slash"),
        (b"GET http://127.0.0.1/game.js HTTP/1.1\r\n\r\n", 400, "a full URL"),
        (b"garbage\r\n\r\n", 400, "not a request line"),
    ]
    for raw, want, what in cases:
        got = ask(port, raw)
        if got != want:
            failures.append("%s: %r answered %d, not %d" % (what, raw[:60], got, want))
        else:
            print("ok: %s answered %d" % (what, got))

    # Half-sent requests: each thread ends once its connection idles past the timeout.
    before = threading.active_count()
    held = []
    for _ in range(100):
        s = socket.create_connection(("127.0.0.1", port))
        s.sendall(b"GET / HT")
        held.append(s)
    time.sleep(0.5)
    busy = threading.active_count()
    time.sleep(2.5)
    closed = 0
    for s in held:
        s.settimeout(1)
        try:
            closed += s.recv(100) == b""
        except (socket.timeout, ConnectionResetError):
            closed += 0
        s.close()
    after = threading.active_count()
    if closed != len(held) or after > before + 2:
        failures.append("idle connections: %d of %d closed; %d threads before, %d held, %d after"
                        % (closed, len(held), before, busy, after))
    else:
        print("ok: %d half-sent requests closed after the idle time (%d threads, then %d)"
              % (closed, busy, after))
    server.close()

    # A busy port: one line, no traceback.
    blocker = socket.socket()
    blocker.bind(("127.0.0.1", 0))
    blocker.listen(1)
    busy_port = blocker.getsockname()[1]
    p = subprocess.run([sys.executable, os.path.join(HERE, "serve.py"), d, str(busy_port)],
                       capture_output=True, text=True, timeout=20)
    blocker.close()
    out = (p.stdout + p.stderr).strip()
    if p.returncode != 1 or len(out.splitlines()) != 1 or "Traceback" in out or "in use" not in out:
        failures.append("busy port: status %d, said %r" % (p.returncode, out))
    else:
        print("ok: a busy port says %r" % out)

    os.remove(os.path.join(d, "..", os.path.basename(d) + "-secret.js"))
    shutil.rmtree(d)
    if failures:
        print("FAIL:\n  " + "\n  ".join(failures))
        sys.exit(1)
    print("ok: serve.py serves only the game's files")


if __name__ == "__main__":
    main()
