#!/usr/bin/env python3
"""Serves the browser build on 127.0.0.1 (the .wasm with the type browsers want), each file as its
pre-compressed .gz beside it, with Content-Encoding, where the browser takes gzip. Every answer
carries validators (ETag, Last-Modified) and says to check them each time (no-cache): a file the
browser holds already comes back as a 304 with no body, so the offline copy's install, which asks
for every file the page has just fetched, downloads none of them again, and a new build is seen at
once.

Only the game's own files are served: regular files at the top of the folder with the page's
suffixes, never a listing, a build file (CMakeCache.txt, Makefile, ...), a subfolder or a link.
Requests that are not plain paths get 400. A request's line and headers must all arrive within
REQUEST_SECONDS, however slowly they trickle in, and at most MAX_CONNECTIONS connections are served at
once (the next get 503 at once): idle or slow clients cannot hold the server's threads. A bare request
line with no version (`GET /index.html`) has no headers to wait for and is answered at once.

usage: web/serve.py BUILD_WEB_DIR [PORT]"""

import email.utils
import errno
import http.server
import io
import os
import stat
import sys
import threading
import time
import urllib.parse

REQUEST_SECONDS = 5
MAX_CONNECTIONS = 64
BUSY = b"HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nRetry-After: 1\r\nConnection: close\r\n\r\n"
SERVED = {".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
          ".data": "application/octet-stream", ".css": "text/css", ".png": "image/png",
          ".ico": "image/x-icon", ".svg": "image/svg+xml", ".json": "application/json",
          ".webmanifest": "application/manifest+json", ".pack": "application/octet-stream",
          ".gz": "application/gzip"}


class _Deadline(io.RawIOBase):
    """The connection's bytes, each read given only what is left of the request's time: a socket
    timeout alone is per read, which a client sending a byte now and then never meets."""

    def __init__(self, sock):
        self.sock = sock
        self.until = 0.0

    def readable(self):
        return True

    def readinto(self, buffer):
        left = self.until - time.monotonic()
        if left <= 0:
            raise TimeoutError("the request took over %d s" % REQUEST_SECONDS)
        self.sock.settimeout(left)
        return self.sock.recv_into(buffer)


class _Counted:
    """The answer's bytes on their way out, counted for Server.answers."""

    def __init__(self, out):
        self.out = out
        self.count = 0

    def write(self, data):
        self.count += len(data)
        return self.out.write(data)

    def flush(self):
        self.out.flush()


class _GameHandler(http.server.BaseHTTPRequestHandler):
    timeout = REQUEST_SECONDS  # for each write of an answer; the request itself has _Deadline
    seconds = REQUEST_SECONDS
    protocol_version = "HTTP/1.1"
    default_request_version = "HTTP/1.0"  # so a garbled request line still gets a status line
    folder = "."
    compress = True  # False: as a static host that compresses nothing

    def setup(self):
        super().setup()
        self._clock = _Deadline(self.connection)
        self.rfile = io.BufferedReader(self._clock)
        self.wfile = _Counted(self.wfile)

    def handle_one_request(self):
        # From the connection's start or the last answer: waiting for a request counts too.
        self._clock.until = time.monotonic() + self.seconds
        self._status = None
        self.wfile.count = 0
        super().handle_one_request()
        if self._status is not None:
            self.server.answers.append((self.path, self._status, self.wfile.count))

    def log_request(self, code="-", size="-"):
        self._status = int(code)

    def parse_request(self):
        if len(self.raw_requestline.split()) == 2:
            # No version: an HTTP/0.9 request, which has no headers, so none are waited for.
            rfile, self.rfile = self.rfile, io.BytesIO(b"\r\n")
            try:
                ok = super().parse_request()
            finally:
                self.rfile = rfile
        else:
            ok = super().parse_request()
        self.connection.settimeout(self.timeout)
        return ok

    def _file(self):
        """(path, stat, type) of the file asked for, or (None, status, reason)."""
        raw = self.path.split("?", 1)[0].split("#", 1)[0]
        name = urllib.parse.unquote(raw, errors="strict") if "%" in raw else raw
        if not raw.startswith("/") or any(c < " " or c in "\\\x7f" for c in name):
            return None, 400, "Bad request"
        name = name[1:] or "index.html"
        kind = SERVED.get(os.path.splitext(name)[1])
        if "/" in name or name.startswith(".") or kind is None:
            return None, 404, "Not found"
        path = os.path.join(self.folder, name)
        try:
            st = os.lstat(path)
        except OSError:
            return None, 404, "Not found"
        if not stat.S_ISREG(st.st_mode):  # a link or anything else in a file's place
            return None, 404, "Not found"
        return path, st, kind

    def _answer(self, body_too):
        try:
            path, st, kind = self._file()
        except UnicodeDecodeError:
            path, st, kind = None, 400, "Bad request"
        if path is None:
            self.send_error(st, kind)
            return
        packed = None
        if self.compress and "gzip" in self.headers.get("Accept-Encoding", ""):
            try:
                if stat.S_ISREG(os.lstat(path + ".gz").st_mode):
                    packed = path + ".gz"
            except OSError:
                pass
        try:
            f = open(packed or path, "rb", opener=lambda p, flags: os.open(p, flags | os.O_NOFOLLOW))
            st = os.fstat(f.fileno())
        except OSError:
            self.send_error(404, "Not found")
            return
        with f:
            # Each encoding of a file is its own representation, so its own tag.
            tag = '"%x-%x%s"' % (st.st_mtime_ns, st.st_size, "-gz" if packed else "")
            unchanged = self._unchanged(tag, int(st.st_mtime))
            self.send_response(304 if unchanged else 200)
            self.send_header("ETag", tag)
            self.send_header("Last-Modified", email.utils.formatdate(int(st.st_mtime), usegmt=True))
            self.send_header("Cache-Control", "no-cache")
            self.send_header("Vary", "Accept-Encoding")
            if unchanged:
                self.end_headers()
                return
            self.send_header("Content-Type", kind)
            if packed:
                self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(st.st_size))
            self.end_headers()
            if body_too:
                while True:
                    chunk = f.read(1 << 16)
                    if not chunk:
                        break
                    self.wfile.write(chunk)

    def _unchanged(self, tag, mtime):
        """Whether the request's validators match the file: its tags (which win where both are
        given), else its date."""
        tags = self.headers.get("If-None-Match")
        if tags is not None:
            return any(t.strip().removeprefix("W/") in (tag, "*") for t in tags.split(","))
        since = self.headers.get("If-Modified-Since")
        if since is None:
            return False
        try:
            when = email.utils.parsedate_to_datetime(since)
        except (TypeError, ValueError):
            return False
        return when.tzinfo is not None and mtime <= when.timestamp()

    def do_GET(self):
        self._answer(True)

    def do_HEAD(self):
        self._answer(False)

    def end_headers(self):
        # A cross-origin isolated page gets a finer clock (5 us steps instead of 100 us), and the
        # game loads nothing from elsewhere.
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()

    def log_message(self, *args):
        pass


class _Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = MAX_CONNECTIONS  # accepted at once, so the cap, not the backlog, decides
    slots = None  # a semaphore of MAX_CONNECTIONS
    answers = None  # (path, status, bytes sent) of every answer, for the tests and the benchmark

    def process_request(self, request, client_address):
        if not self.slots.acquire(blocking=False):
            try:
                request.setblocking(False)  # a few bytes into an empty buffer: never waits
                request.send(BUSY)
            except OSError:
                pass
            self.shutdown_request(request)
            return
        try:
            super().process_request(request, client_address)
        except BaseException:
            self.slots.release()
            raise

    def process_request_thread(self, request, client_address):
        try:
            super().process_request_thread(request, client_address)
        finally:
            self.slots.release()

    def handle_error(self, request, client_address):
        pass  # a client that went away is not the server's fault; nothing to print


class Server:
    """Serves a folder on 127.0.0.1 at a free port, in a thread of its own; `plain` sends every file
    as it is, never its .gz."""

    def __init__(self, folder, port=0, seconds=REQUEST_SECONDS, plain=False, connections=MAX_CONNECTIONS):
        handler = type("Handler", (_GameHandler,), {"folder": os.path.abspath(folder), "timeout": seconds,
                                                    "seconds": seconds, "compress": not plain})
        self.httpd = _Server(("127.0.0.1", port), handler)
        self.httpd.slots = threading.BoundedSemaphore(connections)
        self.httpd.answers = self.answers = []
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path=""):
        return "http://127.0.0.1:%d/%s" % (self.port, path)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "build-web"
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8014
    try:
        server = Server(folder, port)
    except OSError as e:
        why = ("is in use by another program" if e.errno == errno.EADDRINUSE
               else "cannot be used (%s)" % e.strerror)
        print("serve.py: port %d on 127.0.0.1 %s; give another: web/serve.py %s PORT" % (port, why, folder),
              file=sys.stderr)
        sys.exit(1)
    print("Umbra is served at %s (Ctrl+C stops it)" % server.url(), flush=True)
    try:
        server.thread.join()
    except KeyboardInterrupt:
        server.close()
