#!/usr/bin/env python3
"""Serves the browser build on 127.0.0.1 (the .wasm with the type browsers want), each file as its
pre-compressed .gz beside it where the browser takes gzip.

usage: web/serve.py BUILD_WEB_DIR [PORT]"""

import email.utils
import http.server
import os
import sys
import threading


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript", ".data": "application/octet-stream",
                      ".pack": "application/octet-stream", ".webmanifest": "application/manifest+json"}
    compress = True

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split("?")[0].endswith("/"):
            path = os.path.join(path, "index.html")
        accepts = "gzip" in self.headers.get("Accept-Encoding", "")
        if not (self.compress and accepts and os.path.isfile(path) and os.path.isfile(path + ".gz")):
            return super().send_head()
        f = open(path + ".gz", "rb")
        st = os.fstat(f.fileno())
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(st.st_size))
        self.send_header("Last-Modified", email.utils.formatdate(st.st_mtime, usegmt=True))
        self.end_headers()
        return f

    def end_headers(self):
        # A cross-origin isolated page gets a finer clock (5 us steps instead of 100 us), and the
        # game loads nothing from elsewhere.
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()

    def log_message(self, *args):
        pass


class _PlainHandler(_QuietHandler):
    compress = False  # as a static host that compresses nothing


class Server:
    """Serves a folder on 127.0.0.1 at a free port, in a thread of its own; `plain` sends every file
    as it is, never its .gz."""

    def __init__(self, folder, port=0, plain=False):
        kind = _PlainHandler if plain else _QuietHandler
        handler = lambda *a, **k: kind(*a, directory=folder, **k)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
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
    server = Server(folder, int(sys.argv[2]) if len(sys.argv) > 2 else 8014)
    print("Umbra is served at %s (Ctrl+C stops it)" % server.url(), flush=True)
    try:
        server.thread.join()
    except KeyboardInterrupt:
        server.close()
