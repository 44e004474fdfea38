#!/usr/bin/env python3
"""The level list's Shared page in headless Chromium, the page served by the level server itself
(server/, `--web`): with no levels_server set the page finds the API on its own server, lists a
published level, plays it to its exit and sends the run, which the server counts.

usage: web/test_shared.py BUILD_WEB_DIR"""

import http.client
import json
import os
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
from test_link import expect, press  # noqa: E402
from test_web import ROOT, WHITE, start_page  # noqa: E402

YELLOW = (255, 255, 0)
LEVEL = ("7 3\n# # # # # # # \n# S1. . . E # \nm m m m m m m \n# title: Three steps\n# author: Ann\n"
         "# proof seed 1234\n47 -\n50 R\n")


def start_server(build_dir, folder):
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    env = dict(os.environ, PYTHONPATH=os.path.join(ROOT, "server"))
    proc = subprocess.Popen(["/usr/bin/python3", "-m", "umbra_levels", "--database",
                             os.path.join(folder, "levels.sqlite3"), "--game",
                             os.path.join(ROOT, "build", "game"), "--port", str(port), "--web", build_dir],
                            env=env, stdout=subprocess.DEVNULL)
    for _ in range(200):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return proc, port
        except OSError:
            time.sleep(0.05)
    proc.kill()
    raise AssertionError("the level server did not start")


def api(port, method, path, body=None):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    conn.request(method, path, body=body)
    answer = conn.getresponse()
    return answer.status, json.loads(answer.read())


def run(build_dir):
    with tempfile.TemporaryDirectory() as folder:
        server, port = start_server(build_dir, folder)
        browser = cdp.Browser()
        try:
            status, published = api(port, "POST", "/api/levels", LEVEL.encode())
            assert status == 201, published
            start_page(browser, "http://127.0.0.1:%d/index.html" % port)
            press(browser, "l", "KeyL", 76, "l")
            browser.key("Right")  # My levels: the page asks its server for the API meanwhile
            browser.pump(0.5)
            browser.key("Right")
            browser.pump(1.0)
            shot = browser.screenshot()
            expect(shot, "Shared", 296, 24, WHITE, "the Shared page")
            expect(shot, "> Three steps", 8, 64, YELLOW, "the published level")
            expect(shot, "Ann", 8 + 8 * 33, 64, YELLOW, "its author")
            browser.key("Space")  # fetched, then played alone
            browser.pump(1.0)
            browser.key("Right", hold=1.5)
            browser.pump(0.3)
            browser.key("Space")
            browser.pump(1.5)
            expect(browser.screenshot(), "Run sent: cleared in 1 of 1 plays.", 8, 432, WHITE,
                   "the run sent")
            _, listed = api(port, "GET", "/api/levels")
            level = listed["levels"][0]
            if (level["plays"], level["clears"]) != (1, 1) or not level["best_steps"]:
                raise AssertionError("the server counted %s" % level)
            print("ok: the browser's run counted: %s" % level)
        except Exception:
            print("console of the page:\n  " + "\n  ".join(browser.console[-30:]))
            raise
        finally:
            browser.close()
            server.terminate()
            server.wait(10)
    print("ok: the page lists its server's levels, plays one and sends the run")


if __name__ == "__main__":
    run(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-web"))
