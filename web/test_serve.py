#!/usr/bin/env python3
"""web/serve.py as a hostile client meets it: only the game's files, no listing, no build files, no
links, 400 for requests that are not plain paths, validators and 304 for what the browser holds,
a bare request line answered at once, a request
that trickles in closed at its deadline, a cap on the connections served at once, one line for a
busy port.

usage: web/test_serve.py"""

import email.utils
import http.client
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
    """Sends raw bytes, returns the status code of the answer (0: closed without one, or none
    within `wait` seconds)."""
    s = socket.create_connection(("127.0.0.1", port), timeout=wait)
    s.sendall(raw)
    data = b""
    try:
        while b"\r\n" not in data:
            chunk = s.recv(4096)
            if not chunk:
                break
            data += chunk
    except socket.timeout:
        pass
    finally:
        s.close()
    parts = data.split(b" ", 2)
    return int(parts[1]) if len(parts) > 1 and parts[1].isdigit() else 0


def get(port, path, headers):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
    try:
        c.request("GET", path, headers=headers)
        r = c.getresponse()
        return r.status, r.headers, r.read()
    finally:
        c.close()


def validator_failures(port, path):
    """Each encoding of a file has its own tag; a request that names the tag it holds, or a date
    not before the file's, gets 304 and no body; the tag wins where both are given."""
    failures = []
    _, plain, _ = get(port, "/game.js", {})
    _, packed, _ = get(port, "/game.js", {"Accept-Encoding": "gzip"})
    tag, gz_tag = plain.get("ETag"), packed.get("ETag")
    if not tag or not gz_tag or tag == gz_tag or plain.get("Last-Modified") is None:
        return ["validators: ETag %r plain, %r gzip'd; Last-Modified %r"
                % (tag, gz_tag, plain.get("Last-Modified"))]
    mtime = os.stat(path).st_mtime
    date = email.utils.formatdate
    cases = [
        ({"If-None-Match": tag}, 304, "its own tag"),
        ({"If-None-Match": "W/" + tag}, 304, "its own tag, weak"),
        ({"If-None-Match": '"other", ' + tag}, 304, "its tag in a list"),
        ({"If-None-Match": "*"}, 304, "any tag"),
        ({"If-None-Match": gz_tag}, 200, "the gzip'd copy's tag, for the plain file"),
        ({"If-None-Match": gz_tag, "Accept-Encoding": "gzip"}, 304, "the gzip'd copy's tag, for it"),
        ({"If-None-Match": '"old"'}, 200, "another tag"),
        ({"If-Modified-Since": date(mtime + 60, usegmt=True)}, 304, "a later date"),
        ({"If-Modified-Since": date(mtime - 60, usegmt=True)}, 200, "an earlier date"),
        ({"If-Modified-Since": "not a date"}, 200, "a date that is not one"),
        ({"If-None-Match": '"old"', "If-Modified-Since": date(mtime + 60, usegmt=True)}, 200,
         "another tag with a later date"),
    ]
    for headers, want, what in cases:
        status, got, body = get(port, "/game.js", headers)
        if status != want or (status == 304 and (body or got.get("ETag") is None)):
            failures.append("validators, %s: %d with %d bytes, not %d" % (what, status, len(body), want))
        else:
            print("ok: validators, %s: %d" % (what, status))
    return failures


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
    with open(os.path.join(d, "game.js.gz"), "wb") as f:
        f.write(b"\x1f\x8b packed")

    server = serve.Server(d, seconds=1)
    port = server.port
    failures = []
    cases = [
        (b"GET / HTTP/1.1\r\nHost: x\r\n\r\n", 200, "the page"),
        (b"GET /index.html\r\n", 200, "a bare request line, no headers"),
        (b"GET /nothing.js\r\n", 404, "a bare request line for no file"),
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

    failures += validator_failures(port, os.path.join(d, "game.js"))

    # A client sending a byte every 0.3 s never idles past a per-read timeout; the request's own
    # deadline (1 s here) closes it all the same.
    s = socket.create_connection(("127.0.0.1", port))
    start = time.monotonic()
    closed_after = None
    try:
        for byte in b"GET / HTTP/1.1\r\nX-Slow: " + b"y" * 40:
            s.sendall(bytes([byte]))
            time.sleep(0.3)
            if time.monotonic() - start > 4:
                break
    except (BrokenPipeError, ConnectionResetError):
        closed_after = time.monotonic() - start
    if closed_after is None:
        s.settimeout(0.5)
        try:
            if s.recv(100) == b"":
                closed_after = time.monotonic() - start
        except (socket.timeout, ConnectionResetError):
            pass
    s.close()
    if closed_after is None or closed_after > 3:
        failures.append("a request sent a byte at a time was held %s" %
                        ("past 4 s" if closed_after is None else "%.1f s" % closed_after))
    else:
        print("ok: a request sent a byte at a time was closed after %.1f s" % closed_after)

    server.close()

    # More half-sent requests than the cap (10 here): those over it are refused at once with 503, the
    # threads never pass the cap, every one is closed by its deadline, then a request is answered.
    server = serve.Server(d, seconds=2, connections=10)
    port = server.port
    before = threading.active_count()
    held = []
    for _ in range(30):
        c = socket.create_connection(("127.0.0.1", port))
        c.sendall(b"GET / HT")
        held.append(c)
    time.sleep(0.5)
    busy = threading.active_count()
    refused = closed = 0
    for c in held:
        c.settimeout(4)
        try:
            answer = c.recv(100)
            refused += answer.startswith(b"HTTP/1.1 503 ")
            closed += answer == b"" or answer.startswith(b"HTTP/1.1 503 ")
        except (socket.timeout, ConnectionResetError):
            pass
        c.close()
    time.sleep(0.3)
    after = threading.active_count()
    again = ask(port, b"GET /game.js HTTP/1.1\r\n\r\n")
    if (refused != 20 or closed != len(held) or busy > before + 10 or after > before + 2
            or again != 200):
        failures.append("%d connections at once: %d refused, %d closed; %d threads before, %d held, "
                        "%d after; then a request answered %d"
                        % (len(held), refused, closed, before, busy, after, again))
    else:
        print("ok: %d connections at once: %d refused with 503, all closed by their deadline (%d threads, "
              "then %d), then a request answered %d" % (len(held), refused, busy, after, again))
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
