"""A small client of Chromium's DevTools protocol over --remote-debugging-pipe, and a PNG reader
for its screenshots: what the browser test and the benchmark drive the game with."""

import contextlib
import json
import os
import shutil
import struct
import subprocess
import tempfile
import time
import zlib

from serve import Server  # noqa: F401  (the tests load the page through it)


@contextlib.contextmanager
def session(build_dir=None, plain=False, **browser_args):
    """A browser, and a server of `build_dir`'s files unless it is None, for one part of a test: the
    page's last console lines are printed if the part fails, and both are closed whatever happens."""
    server = Server(build_dir, plain=plain) if build_dir is not None else None
    browser = None
    try:
        browser = Browser(**browser_args)
        yield browser, server
    except BaseException:
        if browser is not None:
            print("console of the page:\n  " + "\n  ".join(browser.console[-30:]))
        raise
    finally:
        if browser is not None:
            browser.close()
        if server is not None:
            server.close()


def find_chromium():
    """The browser named by $CHROMIUM, else the first of the usual names on PATH."""
    named = os.environ.get("CHROMIUM")
    if named:
        return shutil.which(named) or named
    for name in ("chromium", "chromium-browser", "google-chrome", "google-chrome-stable"):
        path = shutil.which(name)
        if path:
            return path
    raise SystemExit("cdp: no chromium on PATH; install it or set CHROMIUM to its path")


class Browser:
    """Headless Chromium with one page, driven over the DevTools pipe (fd 3 in, fd 4 out)."""

    def __init__(self, width=800, height=700, extra_args=()):
        self.profile = tempfile.mkdtemp(prefix="umbra-chromium-")
        to_child_r, self._to_child = os.pipe()
        self._from_child, from_child_w = os.pipe()
        args = [find_chromium(), "--headless", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + self.profile, "--remote-debugging-pipe",
                "--window-size=%d,%d" % (width, height), "--force-device-scale-factor=1",
                "--disable-background-timer-throttling",
                "--disable-renderer-backgrounding"] + list(extra_args)
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium refuses to start as root without it

        def wire():
            os.dup2(to_child_r, 3)
            os.dup2(from_child_w, 4)

        self.proc = subprocess.Popen(args, pass_fds=(3, 4), preexec_fn=wire, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_child_r)
        os.close(from_child_w)
        self._buf = b""
        self._next = 0
        self.events = []
        self.console = []
        self.problems = []  # every warning and error the page or the browser logged about it
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        self.page("Page.enable")
        self.page("Runtime.enable")
        self.page("Log.enable")

    def _read_message(self, deadline):
        while b"\0" not in self._buf:
            if time.time() > deadline:
                raise TimeoutError("cdp: the browser did not answer in time")
            chunk = os.read(self._from_child, 1 << 20)
            if not chunk:
                raise EOFError("cdp: the browser closed its pipe")
            self._buf += chunk
        msg, self._buf = self._buf.split(b"\0", 1)
        return json.loads(msg)

    def _note(self, msg):
        if msg.get("method") == "Runtime.consoleAPICalled":
            args = msg["params"]["args"]
            line = " ".join(str(a.get("value", a.get("description", ""))) for a in args)
            self.console.append(line)
            if msg["params"]["type"] in ("warning", "error", "assert"):
                self.problems.append("console.%s: %s" % (msg["params"]["type"], line))
        elif msg.get("method") == "Runtime.exceptionThrown":
            self.console.append("exception: " + json.dumps(msg["params"]["exceptionDetails"])[:400])
            self.problems.append(self.console[-1])
        elif msg.get("method") == "Log.entryAdded":
            entry = msg["params"]["entry"]
            if entry["level"] in ("warning", "error"):
                self.problems.append("%s (%s): %s %s" % (entry["level"], entry.get("source"), entry["text"],
                                                         entry.get("url", "")))
        self.events.append(msg)

    def call(self, method, params=None, session=None, timeout=30):
        self._next += 1
        msg = {"id": self._next, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        os.write(self._to_child, json.dumps(msg).encode() + b"\0")
        deadline = time.time() + timeout
        while True:
            reply = self._read_message(deadline)
            if reply.get("id") == self._next:
                if "error" in reply:
                    raise RuntimeError("cdp: %s failed: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self._note(reply)

    def page(self, method, params=None, timeout=30):
        return self.call(method, params, self.session, timeout)

    def eval(self, expression):
        result = self.page("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            raise RuntimeError("cdp: %s threw %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def pump(self, seconds):
        """Lets the page run, collecting its console lines meanwhile."""
        end = time.time() + seconds
        while time.time() < end:
            self.eval("0")
            time.sleep(min(0.05, max(0.0, end - time.time())))

    def wait_for(self, expression, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            if self.eval(expression):
                return True
            time.sleep(0.05)
        return False

    def navigate(self, url):
        self.page("Page.navigate", {"url": url})

    def key(self, name, hold=0.15):
        """A real key press: down, held, up, as the page sees it from the keyboard."""
        code, key, vk = KEYS[name]
        base = {"code": code, "key": key, "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk}
        down = dict(base, type="keyDown")
        if len(key) == 1:
            down["text"] = key
        self.page("Input.dispatchKeyEvent", down)
        self.pump(hold)
        self.page("Input.dispatchKeyEvent", dict(base, type="keyUp"))

    def touch(self, kind, points, when=None):
        """One touch event: kind is Start, Move, End or Cancel; points are (x, y) in CSS pixels;
        `when` the event's own time (seconds since the epoch), else now."""
        self.page("Input.dispatchTouchEvent", {
            "type": "touch" + kind, "timestamp": when or time.time(),
            "touchPoints": [{"x": x, "y": y, "id": i, "radiusX": 4, "radiusY": 4, "force": 1}
                            for i, (x, y) in enumerate(points)]})

    def tap(self, x, y):
        """A quick tap: the finger lifted 50 ms after it touched, by the events' clocks, however
        long a loaded machine takes to deliver them."""
        now = time.time()
        self.touch("Start", [(x, y)], now)
        self.touch("End", [], now + 0.05)

    def canvas_rect(self):
        """Where the picture is on the page, in CSS pixels: [left, top, width, height]."""
        return self.eval("(function(){var r=document.getElementById('canvas').getBoundingClientRect();"
                         "return [r.left, r.top, r.width, r.height];})()")

    def screenshot(self):
        """The canvas as 480 rows of 640 (r, g, b) pixels: the screen's pixels at the middle of each
        picture pixel's square, exact wherever the picture is shown at one screen pixel a pixel or more."""
        import base64
        import math
        rect = self.canvas_rect()
        # The clip on whole CSS pixels around the canvas, which may start between two.
        left, top = math.floor(rect[0]), math.floor(rect[1])
        clip = {"x": left, "y": top, "width": math.ceil(rect[0] + rect[2]) - left,
                "height": math.ceil(rect[1] + rect[3]) - top, "scale": 1}
        shot = self.page("Page.captureScreenshot", {"format": "png", "clip": clip})
        img = read_png(base64.b64decode(shot["data"]))
        dpr = len(img[0]) / float(clip["width"])
        x0, y0 = (rect[0] - left) * dpr, (rect[1] - top) * dpr
        sx, sy = rect[2] * dpr / 640.0, rect[3] * dpr / 480.0
        cols = [int(x0 + (x + 0.5) * sx) for x in range(640)]
        return [[img[int(y0 + (y + 0.5) * sy)][c] for c in cols] for y in range(480)]

    def close(self):
        try:
            self.call("Browser.close", timeout=5)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.close(self._to_child)
        os.close(self._from_child)
        shutil.rmtree(self.profile, ignore_errors=True)


KEYS = {
    "Space": ("Space", " ", 32),
    "Enter": ("Enter", "Enter", 13),
    "Escape": ("Escape", "Escape", 27),
    "Left": ("ArrowLeft", "ArrowLeft", 37),
    "Up": ("ArrowUp", "ArrowUp", 38),
    "Right": ("ArrowRight", "ArrowRight", 39),
    "Down": ("ArrowDown", "ArrowDown", 40),
    "X": ("KeyX", "x", 88),
    "R": ("KeyR", "r", 82),
    "M": ("KeyM", "m", 77),
    "O": ("KeyO", "o", 79),
    "W": ("KeyW", "w", 87),
    "A": ("KeyA", "a", 65),
    "S": ("KeyS", "s", 83),
    "D": ("KeyD", "d", 68),
    "Backspace": ("Backspace", "Backspace", 8),
}


def read_png(data):
    """8-bit RGB or RGBA PNG (what Chromium writes) to rows of (r, g, b) tuples."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, ctype = struct.unpack(">IIBB", body[:10])
            if depth != 8 or ctype not in (2, 6):
                raise ValueError("PNG of depth %d, colour type %d" % (depth, ctype))
            channels = 3 if ctype == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = prev[i]
            ul = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - ul
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - ul)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else ul
                line[i] = (line[i] + pred) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        prev = line
    return rows
