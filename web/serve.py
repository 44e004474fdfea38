#!/usr/bin/env python3
"""Serves the browser build on 127.0.0.1 (the .wasm with the type browsers want).

usage: web/serve.py BUILD_WEB_DIR [PORT]"""

import http.server
import sys
import threading


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript", ".data": "application/octet-stream"}

    def end_headers(self):
        # A cross-origin isolated page gets a finer clock (5 us steps instead of 100 us), and the
        # game loads nothing from elsewhere.
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()

    def log_message(self, *args):
        pass


class Server:
    """Serves a folder on 127.0.0.1 at a free port, in a thread of its own."""

    def __init__(self, folder, port=0):
        handler = lambda *a, **k: _QuietHandler(*a, directory=folder, **k)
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
