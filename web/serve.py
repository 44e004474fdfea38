#!/usr/bin/env python3
"""Serves the browser build on 127.0.0.1 (the .wasm with the type browsers want), each file as its
pre-compressed .gz beside it, with Content-Encoding, where the browser takes gzip.

Only the game's own files are served: regular files at the top of the folder with the page's
suffixes, never a listing, a build file (CMakeCache.txt, Makefile, ...), a subfolder or a link.
Requests that are not plain paths get 400; an idle connection is closed after IDLE_SECONDS.

usage: web/serve.py BUILD_WEB_DIR [PORT]"""

import errno
import http.server
import os
import stat
import sys
import threading
import urllib.parse

IDLE_SECONDS = 10
SERVED = {".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
          ".data": "application/octet-stream", ".css": "text/css", ".png": "image/png",
          ".ico": "image/x-icon", ".svg": "image/svg+xml", ".json": "application/json",
          ".webmanifest": "application/manifest+json", ".pack": "application/octet-stream",
          ".gz": "application/gzip"}


class _GameHandler(http.server.BaseHTTPRequestHandler):
    timeout = IDLE_SECONDS  # per read: a half-sent request does not hold its thread for ever
    protocol_version = "HTTP/1.1"
    default_request_version = "HTTP/1.0"  # so a garbled request line still gets a status line
    folder = "."
    compress = True  # False: as a static host that compresses nothing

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
            self.send_response(200)
            self.send_header("Content-Type", kind)
            if packed:
                self.send_header("Content-Encoding", "gzip")
            self.send_header("Vary", "Accept-Encoding")
            self.send_header("Content-Length", str(st.st_size))
            self.send_header("Cache-Control", "no-cache")
            self.end_headers()
            if body_too:
                while True:
                    chunk = f.read(1 << 16)
                    if not chunk:
                        break
                    self.wfile.write(chunk)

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

    def handle_error(self, request, client_address):
        pass  # a client that went away is not the server's fault; nothing to print


class Server:
    """Serves a folder on 127.0.0.1 at a free port, in a thread of its own; `plain` sends every file
    as it is, never its .gz."""

    def __init__(self, folder, port=0, idle=IDLE_SECONDS, plain=False):
        handler = type("Handler", (_GameHandler,), {"folder": os.path.abspath(folder), "timeout": idle,
                                                    "compress": not plain})
        self.httpd = _Server(("127.0.0.1", port), handler)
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
