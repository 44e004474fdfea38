#!/usr/bin/env python3
"""The whole game in headless Chromium: the page from a local server, real key presses and touches,
and the canvas read back. Title text, a new game's level line, walking, and progress kept over a
reload; the picture's box at each window size; a phone by touch, on every screen, also with its
keys rebound; the offline copy and its renewal; a first visit that downloads each file once; the
progress taken to another browser; a gamepad; a clean console; the bytes on the wire; the zip
for any static host; and the title in the browser's language.

usage: web/test_web.py BUILD_WEB_DIR [PART...]   (PART: desktop, boxes, ..., as run() lists them)"""

import functools
import http.server
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import pack  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WHITE = (255, 255, 255)


def load_font():
    """The game's own 8x8 glyphs, read from its source: code -> 8 rows of 8 booleans."""
    text = open(os.path.join(ROOT, "src", "engine", "FontData.cpp")).read()
    font = {}
    glyph = r"\{\s*('(?:\\.|[^'\\])'|0x[0-9A-F]+|\d+)\s*,\s*((?:\"[.#]{8}\"\s*){8})\}"
    for code, rows in re.findall(glyph, text):
        n = int(code, 0) if code[0].isdigit() else ord(code[1:-1].encode().decode("unicode_escape"))
        pic = "".join(re.findall(r"\"([.#]{8})\"", rows))
        font[n] = [[pic[r * 8 + k] == "#" for k in range(8)] for r in range(8)]
    return font


FONT = load_font()


def text_problems(img, text, x, y, colour=WHITE):
    """What differs from `text` drawn in `colour` at (x, y): every ink pixel must have the colour,
    and each cell must differ somewhere from an all-ink picture (so a white area does not pass)."""
    problems = []
    for i, ch in enumerate(text):
        glyph = FONT.get(ord(ch))
        if glyph is None:
            continue
        paper_differs = not any(any(row) for row in glyph)
        for r in range(8):
            for k in range(8):
                px = img[y + r][x + 8 * i + k]
                if glyph[r][k] and px != colour:
                    problems.append("%r at (%d, %d) is %s" % (ch, x + 8 * i + k, y + r, px))
                elif not glyph[r][k] and px != colour:
                    paper_differs = True
        if not paper_differs:
            problems.append("cell of %r is all %s" % (ch, colour))
    return problems


def expect_text(img, text, x, y, what):
    problems = text_problems(img, text, x, y)
    if problems:
        raise AssertionError("%s: %r not shown at (%d, %d): %s" % (what, text, x, y, "; ".join(problems[:5])))
    print("ok: %s shows %r at (%d, %d)" % (what, text, x, y))


def read_bmp(path):
    """A 32-bit BMP of ours: rows top first of (r, g, b, a), by the file's masks if it has them."""
    import struct
    d = open(path, "rb").read()
    off, hsize, w, h, _, bpp, comp = struct.unpack("<IIiiHHI", d[10:34])
    masks = (struct.unpack("<IIII", d[54:70]) if comp == 3 and hsize >= 56
             else (0xFF0000, 0xFF00, 0xFF, 0xFF000000))
    if bpp != 32:
        raise ValueError("%s: %d bits a pixel" % (path, bpp))

    def part(px, mask):
        shift = (mask & -mask).bit_length() - 1
        return (px & mask) >> shift

    rows = []
    for y in range(abs(h)):
        line = off + (abs(h) - 1 - y if h > 0 else y) * w * 4
        rows.append([tuple(part(struct.unpack_from("<I", d, line + 4 * x)[0], m) for m in masks)
                     for x in range(w)])
    return rows


def expect_picture(img, path, x0, y0, what):
    """The picture drawn unscaled at (x0, y0) over black: each pixel its colour times its alpha."""
    pic = read_bmp(path)
    bad = []
    for y, row in enumerate(pic):
        for x, (r, g, b, a) in enumerate(row):
            want = tuple(c * a / 255.0 for c in (r, g, b))
            got = img[y0 + y][x0 + x]
            if any(abs(gc - wc) > 2 for gc, wc in zip(got, want)):
                bad.append("(%d, %d) is %s, not %s" % (x0 + x, y0 + y, got, tuple(round(c) for c in want)))
    if bad:
        raise AssertionError("%s: %d pixels of %s differ: %s" % (what, len(bad), path, "; ".join(bad[:4])))
    print("ok: %s shows %s exactly, alpha and all" % (what, os.path.basename(path)))


def differing_pixels(a, b):
    return sum(1 for ra, rb in zip(a, b) for pa, pb in zip(ra, rb) if pa != pb)


def start_page(browser, url):
    browser.navigate(url)
    if not browser.wait_for("typeof Module !== 'undefined' && Module.umbraFrames && "
                            "Module.umbraFrames.frames > 30", timeout=60):
        raise AssertionError("the game did not start drawing; console: %s" % browser.console[-10:])
    browser.pump(0.5)


def check_clean(browser, when):
    if browser.problems:
        raise AssertionError("%s, the page logged: %s" % (when, browser.problems[:5]))
    print("ok: no warning and no error in the console %s" % when)


def check_loaders(browser):
    """Every picture, sound and level loaded, and nothing went wrong in the page."""
    errors = [line for line in browser.console
              if line.startswith("exception") or "Aborted" in line or "Failure" in line or "Cannot" in line]
    if errors:
        raise AssertionError("the page reported: %s" % errors[:3])


def walk_changes(browser, hold_direction):
    """Whether holding some direction (hold_direction(name) holds it) scrolls the view: the view
    follows the figure, which changes far more of the canvas than the room's own animations do."""
    browser.pump(2.0)  # the view settles on the figure first
    before = browser.screenshot()
    browser.pump(0.8)
    still = differing_pixels(before, browser.screenshot())
    changed = 0
    for direction in ("Right", "Down", "Left", "Up"):
        hold_direction(direction)
        browser.pump(0.3)
        changed = differing_pixels(before, browser.screenshot())
        if changed > 3 * still + 2000:
            return direction, changed, still
    raise AssertionError("no direction moved the figure (%d pixels change standing, %d walking)"
                         % (still, changed))


def wire_bytes(browser, url):
    """The bytes the page's own requests took on the wire for one load, by file."""
    browser.page("Network.enable")
    browser.page("Network.setCacheDisabled", {"cacheDisabled": True})
    first = len(browser.events)
    start_page(browser, url)
    names, sizes = {}, {}
    for msg in browser.events[first:]:
        p = msg.get("params", {})
        if msg.get("method") == "Network.responseReceived":
            names[p["requestId"]] = p["response"]["url"].split("/")[-1].split("?")[0] or "./"
        elif msg.get("method") == "Network.loadingFinished" and p["requestId"] in names:
            sizes[names[p["requestId"]]] = int(p["encodedDataLength"])
    browser.page("Network.setCacheDisabled", {"cacheDisabled": False})
    browser.page("Network.disable")
    return sizes


def desktop(build_dir):
    with cdp.session(build_dir) as (browser, server):
        start = time.time()
        sizes = wire_bytes(browser, server.url("index.html"))
        print("page drawing %.2f s after the request" % (time.time() - start))
        total = sum(sizes.values())
        # The two extra palettes' pictures, the catalogues and the editor's tools raised it from 450 KB.
        if total > 520 * 1024 or "game.pack" not in sizes or "game.wasm.gz" not in sizes:
            raise AssertionError("%d bytes on the wire (over 520 KB, or a file missing): %s" % (total, sizes))
        print("ok: %d bytes on the wire from web/serve.py: %s" % (total, sorted(sizes.items())))
        check_clean(browser, "at load")
        help_line = browser.eval("document.getElementById('help').textContent.replace(/\\s+/g, ' ')")
        for word in ("Arrows", "W A S D", "Space", "X", "R", "Backspace", "M", "Escape", "mouse", "gamepad"):
            if not re.search(r"\b%s\b" % word, help_line):
                raise AssertionError("the help does not name %r: %s" % (word, help_line))
        if browser.eval("getComputedStyle(document.getElementById('pad')).display") != "none":
            raise AssertionError("touch controls shown on a screen without touch")
        print("ok: the help names every key and the mouse; no touch controls without touch")
        title = browser.screenshot()
        expect_text(title, "Press [Space] to Start.", 300, 300, "first title")
        expect_picture(title, os.path.join(ROOT, "data", "logo.bmp"), 170, 100, "first title")

        browser.key("Space")
        browser.pump(1.0)
        game = browser.screenshot()
        expect_text(game, "Level: 1.1", 16, 16, "new game")
        # The game's mixer plays into the page's sound once a key was pressed.
        audio = browser.eval("typeof SDL !== 'undefined' && SDL.audioContext instanceof AudioContext ? "
                             "[SDL.audioContext.state, SDL.audio.freq, SDL.audio.channels] : null")
        if audio != ["running", 44100, 2]:
            raise AssertionError("sound after the first key: %s, not running at 44100 Hz in stereo" % audio)
        print("ok: sound runs after the first key")
        # Through the one AudioWorklet node: no node a chunk any more, and what it plays is heard.
        if not browser.wait_for("umbraOutput.node !== null && SDL.audio.pushAudio === umbraPushAudio", 10):
            raise AssertionError("the sound does not go through the AudioWorklet node")
        browser.eval("window.umbraSources = 0; SDL.audioContext.createBufferSource = function () {"
                     " umbraSources++; return AudioContext.prototype.createBufferSource.call(this); };"
                     " umbraOutput.peak = 0; window.umbraPlayedBefore = umbraOutput.played;")
        browser.pump(1.5)
        sent, played, peak, sources = browser.eval(
            "[umbraOutput.chunks, umbraOutput.played - umbraPlayedBefore, umbraOutput.peak, umbraSources]")
        if sources or played < 0.5 * 44100 or peak < 0.005:
            raise AssertionError("the worklet output: %d chunks sent, %d frames played in 1.5 s at peak "
                                 "%.4f, %d source nodes made" % (sent, played, peak, sources))
        print("ok: the sound plays through one AudioWorklet node: %d frames in 1.5 s, peak %.3f, no source "
              "node a chunk" % (played, peak))

        moved, changed, still = walk_changes(browser, lambda d: browser.key(d, hold=0.8))
        print("ok: walking %s changed %d pixels (%d standing still)" % (moved, changed, still))

        # Progress was written when the game started; a reload reads it back from IndexedDB.
        browser.key("Escape")
        browser.pump(0.5)
        start_page(browser, server.url("index.html"))
        again = browser.screenshot()
        expect_text(again, "Press [Space] to Continue.", 300, 300, "title after a reload")
        expect_text(again, "Press [X] to Start.", 300, 316, "title after a reload")

        # Escape on the title does nothing: the title stays, and Space still continues.
        browser.key("Escape")
        browser.pump(0.5)
        expect_text(browser.screenshot(), "Press [Space] to Continue.", 300, 300, "title after Escape")
        browser.key("Space")
        browser.pump(1.0)
        expect_text(browser.screenshot(), "Level: 1.1", 16, 16, "continued game")

        # A minute of play with every key the game reads, and nothing in the console.
        end = time.time() + float(os.environ.get("WEB_PLAY_SECONDS", "60"))
        keys = ["Right", "Down", "Left", "Up", "W", "A", "S", "D", "Backspace", "R", "M", "M", "Space"]
        while time.time() < end:
            for k in keys:
                browser.key(k, hold=0.4)
        check_loaders(browser)
        check_clean(browser, "after a minute of play")
        print("ok: the game runs in the browser")


# The window sizes the picture must fill: CSS width, height, device pixels a CSS pixel, touch.
VIEWPORTS = [(1280, 800, 1, False), (1280, 800, 2, False), (1920, 960, 1, False), (800, 700, 1, False),
             (390, 844, 3, True), (844, 390, 3, True), (390, 844, 2, True), (844, 390, 2, True)]


def emulate(browser, width, height, dpr, touch):
    browser.page("Emulation.setDeviceMetricsOverride", {"width": width, "height": height,
                                                        "deviceScaleFactor": dpr, "mobile": touch})
    browser.page("Emulation.setTouchEmulationEnabled",
                 {"enabled": touch, "maxTouchPoints": 5 if touch else 1})


def boxes(build_dir):
    """The picture: the largest 4:3 box, at least 85 % of the window's binding side, never cut off,
    whole device pixels a picture pixel where that fills as well; the touch controls beside it."""
    with cdp.session(build_dir) as (browser, server):
        for width, height, dpr, touch in VIEWPORTS:
            emulate(browser, width, height, dpr, touch)
            start_page(browser, server.url("index.html"))
            x, y, w, h = browser.canvas_rect()
            what = "%d x %d at %g%s" % (width, height, dpr, " by touch" if touch else "")
            if x < 0 or y < 0 or x + w > width + 0.01 or y + h > height + 0.01:
                raise AssertionError("%s: the picture at %s is cut off" % (what, [x, y, w, h]))
            if abs(w * 3 - h * 4) > 0.01 * w:
                raise AssertionError("%s: the picture is %g x %g, not 4:3" % (what, w, h))
            fill = max(w / width, h / height)
            if fill < 0.85:
                raise AssertionError("%s: the picture fills %.0f %% of the binding side" % (what, 100 * fill))
            k = w * dpr / 640
            if abs(k - round(k)) > 1e-6 and math.floor(k) >= 0.85 * k:
                raise AssertionError("%s: %g device pixels a picture pixel where %d would fill as well"
                                     % (what, k, math.floor(k)))
            layout = browser.eval("['pad','keys'].map(function(i){var r=document.getElementById(i)"
                                  ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height];})")
            if touch:
                for cx, cy, cw, ch in layout:
                    overlap = cx < x + w and cx + cw > x and cy < y + h and cy + ch > y
                    outside = cx < 0 or cy < 0 or cx + cw > width + 0.5 or cy + ch > height + 0.5
                    if cw < 100 or overlap or outside:
                        raise AssertionError("%s: a control at %s is small, off screen or over the picture %s"
                                             % (what, [cx, cy, cw, ch], [x, y, w, h]))
                if height > width and (y != 0 or min(c[1] for c in layout) < h):
                    raise AssertionError("%s: the picture is not on top with the controls below" % what)
            print("ok: %s shows the picture at %.0f x %.0f (%.0f %% of the binding side, %.3g device pixels "
                  "a pixel)%s" % (what, w, h, 100 * fill, k, ", the controls beside it" if touch else ""))
        check_clean(browser, "at every window size")


# Every action the touch controls reach, bound to other keys (W A S D and the arrows no longer walk).
REBOUND = ("key_up = i\nkey_down = k\nkey_left = j\nkey_right = l\nkey_jump = f\nkey_rewind = q\n"
           "key_pause = u\n")


def keep_settings(browser, text):
    """`text` as the settings.ini kept in the browser's storage, read by the next load."""
    browser.eval("FS.writeFile('/save/settings.ini', %r); window.umbraSynced = false;"
                 "FS.syncfs(false, function () { window.umbraSynced = true; })" % text)
    if not browser.wait_for("window.umbraSynced", timeout=10):
        raise AssertionError("the test's settings did not reach IndexedDB")


def reload_with_settings(browser, server, settings):
    keep_settings(browser, settings)
    browser.console.clear()
    start_page(browser, server.url("index.html"))
    read = [line for line in browser.console if line.startswith("Settings_")]
    if read:
        raise AssertionError("the kept settings.ini was not read whole: %s" % read)
    print("ok: the page reads a settings.ini that binds other keys")


PAD_WAYS = {"Right": (1, 0), "Down": (0, 1), "Left": (-1, 0), "Up": (0, -1)}


def pad_holder(browser):
    """hold_pad(direction): a finger held on the pad toward one of PAD_WAYS for 0.8 s."""
    pad = browser.eval("(function(){var r=document.getElementById('pad').getBoundingClientRect();"
                       "return [r.left + r.width / 2, r.top + r.height / 2, r.width];})()")

    def hold_pad(direction):
        dx, dy = PAD_WAYS[direction]
        browser.touch("Start", [(pad[0] + dx * pad[2] * 0.35, pad[1] + dy * pad[2] * 0.35)])
        browser.pump(0.8)
        browser.touch("End", [])

    return hold_pad


def phone(build_dir, settings=None):
    """A phone held upright: a tap on the title starts the game, the pad walks, Rewind held runs
    the world back, and the sound starts with the first touch. With `settings`, the page keeps that
    settings.ini first: the controls then do their actions through the keys it binds."""

    def exact():
        """The picture read back exactly: the phone's screen at 1.83 device pixels a picture pixel
        goes through the browser's own rounding, so the page is shown on a taller, wider touch
        screen (still upright, the controls below) at one pixel a pixel for the look."""
        emulate(browser, 640, 1100, 1, True)
        browser.pump(0.2)
        img = browser.screenshot()
        emulate(browser, 390, 844, 3, True)
        browser.pump(0.3)
        return img

    with cdp.session(build_dir) as (browser, server):
        emulate(browser, 390, 844, 3, True)
        start_page(browser, server.url("index.html"))
        if settings:
            reload_with_settings(browser, server, settings)
        x, y, w, h = browser.canvas_rect()
        # Before the first touch the title names the keyboard's key, as bound.
        jump = "[F]" if settings and "key_jump = f\n" in settings else "[Space]"
        expect_text(exact(), "Press %s to Start." % jump, 300, 300, "phone title")
        browser.tap(x + w / 2, y + h / 2)
        browser.pump(1.0)
        expect_text(exact(), "Level: 1.1", 16, 16, "phone after a tap on the title")
        audio = browser.eval("SDL.audioContext instanceof AudioContext && SDL.audioContext.state")
        if audio != "running":
            raise AssertionError("sound after the first touch: %s" % audio)
        print("ok: the first touch starts the sound")

        hold_pad = pad_holder(browser)
        moved, changed, still = walk_changes(browser, hold_pad)
        print("ok: holding the pad %s changed %d pixels (%d standing still)" % (moved, changed, still))

        emulate(browser, 640, 1100, 1, True)
        browser.pump(0.3)
        rewind = browser.eval("(function(){"
                              "var r=document.querySelector('[data-key=\"7\"]').getBoundingClientRect();"
                              "return [r.left + r.width / 2, r.top + r.height / 2];})()")
        browser.touch("Start", [tuple(rewind)])
        browser.pump(0.6)
        expect_text(browser.screenshot(), "\x1b\x1b", 640 - 32, 16, "phone with Rewind held")
        browser.touch("End", [])
        browser.pump(0.5)
        if not text_problems(browser.screenshot(), "\x1b\x1b", 640 - 32, 16) == []:
            print("ok: letting Rewind go plays on")
        else:
            raise AssertionError("the rewind mark stays after Rewind was let go")
        check_loaders(browser)
        check_clean(browser, "on the phone")


def phone_rebound(build_dir):
    phone(build_dir, REBOUND)


def touch_button(browser, label, hold=0.2):
    """A finger on the touch button named `label` for `hold` seconds, then a moment for the game."""
    where = browser.eval("(function(){var b=[].filter.call(document.querySelectorAll('#keys button'),"
                         "function(b){return b.textContent === %r;})[0]; if (!b) return null;"
                         "var r=b.getBoundingClientRect();"
                         " return [r.left + r.width / 2, r.top + r.height / 2];})()"
                         % label)
    if where is None:
        raise AssertionError("no touch button %r on the page" % label)
    browser.touch("Start", [tuple(where)])
    browser.pump(hold)
    browser.touch("End", [])
    browser.pump(0.6)


def finger_sized(browser):
    """Upright and sideways on a phone, every touch button is large enough for a finger and shows
    its whole name."""
    for width, height in ((390, 844), (844, 390)):
        emulate(browser, width, height, 3, True)
        browser.pump(0.3)
        small = browser.eval("[].filter.call(document.querySelectorAll('#keys button'), function(b){"
                             "var r=b.getBoundingClientRect(); return !b.hidden && (r.width < 44 || "
                             "r.height < 44 || b.scrollWidth > b.clientWidth);}).map(function(b){"
                             "var r=b.getBoundingClientRect(); return [b.textContent, r.width, r.height];})")
        if small:
            raise AssertionError("%d x %d: buttons too small for a finger or their names: %s"
                                 % (width, height, small))
    print("ok: every touch button is at least 44 x 44 and shows its name, upright and sideways")


def phone_screens(build_dir, settings=None):
    """Every screen by touch, on a touch screen at one pixel a picture pixel (so the picture reads
    back exactly, the controls below it): Levels and Settings on the title and Back from them, the
    pad and Go on the level list, Pause freezing the world and a second touch going on, the solution
    and any button ending it, and Back from a level to the title. With `settings`, only the game's
    buttons, through the keys that settings.ini binds."""
    with cdp.session(build_dir) as (browser, server):
        emulate(browser, 640, 1100, 1, True)
        start_page(browser, server.url("index.html"))
        if settings:
            reload_with_settings(browser, server, settings)
        else:
            finger_sized(browser)
            emulate(browser, 640, 1100, 1, True)
            browser.pump(0.3)
            for button, heading, x in (("Levels", "Levels", 296), ("Settings", "Settings", 288)):
                touch_button(browser, button)
                expect_text(browser.screenshot(), heading, x, 24, "%s touched on the title" % button)
                touch_button(browser, "Back")
                # After a touch the title names the touch control.
                expect_text(browser.screenshot(), "Press [Go] to Start.", 300, 300,
                            "Back from %s" % heading)
        hold_pad = pad_holder(browser)
        if settings:
            touch_button(browser, "Go")
            expect_text(browser.screenshot(), "Level: 1.1", 16, 16, "Go touched on the title")
        else:
            # On the level list the pad moves the marker (to the locked second level and back) and Go plays.
            touch_button(browser, "Levels")
            for way, row in (("Down", 1), ("Up", 0)):
                hold_pad(way)
                browser.pump(0.3)
                problems = text_problems(browser.screenshot(), ">", 40, 64 + 16 * row, (255, 255, 0))
                if problems:
                    raise AssertionError("the pad held %s: the marker is not on row %d: %s"
                                         % (way, row, problems[:3]))
            print("ok: on the level list the pad moves the marker down and back up")
            touch_button(browser, "Go")
            expect_text(browser.screenshot(), "Level: 1.1", 16, 16, "Go touched on the level list")
        touch_button(browser, "Pause")
        paused = browser.screenshot()
        expect_text(paused, "Paused", 296, 240, "Pause touched in a level")
        for direction in PAD_WAYS:
            hold_pad(direction)
        browser.pump(0.3)
        frozen = differing_pixels(paused, browser.screenshot())
        if frozen:
            raise AssertionError("paused, %d pixels changed while the pad was held" % frozen)
        touch_button(browser, "Pause")
        if not text_problems(browser.screenshot(), "Paused", 296, 240):
            raise AssertionError("a second touch on Pause did not go on")
        moved, changed, still = walk_changes(browser, hold_pad)
        print("ok: Pause froze the world (no pixel changed with the pad held), a second touch went on "
              "and the pad walked %s (%d pixels, %d standing)" % (moved, changed, still))

        if not settings:
            # The first touch shows the next goal, the second goes back to the way, the third solves.
            for _ in range(3):
                touch_button(browser, "Solution")
            yellow = (255, 255, 0)
            problems = text_problems(browser.screenshot(), "Solution", 288, 40, yellow)
            if problems:
                raise AssertionError("Solution touched three times: the solution is not shown: %s"
                                     % problems[:3])
            touch_button(browser, "Go")
            if not text_problems(browser.screenshot(), "Solution", 288, 40, yellow):
                raise AssertionError("the solution goes on after Go was touched")
            expect_text(browser.screenshot(), "Level: 1.1", 16, 16, "back from the solution")
            print("ok: Solution touched three times shows the level solved and any button ends it")

        touch_button(browser, "Back")
        expect_text(browser.screenshot(), "Press [Go] to Continue.", 300, 300, "Back touched in a level")
        check_loaders(browser)
        check_clean(browser, "on every screen by touch")


def phone_screens_rebound(build_dir):
    phone_screens(build_dir, REBOUND)


def offline(build_dir):
    """After one visit the page loads and plays with the network off; Chromium finds it installable;
    a new build's files replace the cached ones."""
    folder = tempfile.mkdtemp(prefix="umbra-site-")
    for name in os.listdir(build_dir):
        if os.path.isfile(os.path.join(build_dir, name)):
            shutil.copy(os.path.join(build_dir, name), folder)
    ready = "navigator.serviceWorker.controller !== null"
    cached = "caches.keys().then(function (k) { return k.join(' '); })"
    network = {"latency": 0, "downloadThroughput": -1, "uploadThroughput": -1}

    def caches(browser):
        answer = browser.page("Runtime.evaluate", {"expression": cached, "awaitPromise": True})
        return answer["result"]["value"]

    try:
        with cdp.session(folder) as (browser, server):
            start_page(browser, server.url("index.html"))
            if not browser.wait_for(ready, timeout=30):
                raise AssertionError("no service worker took the page over")
            errors = browser.page("Page.getInstallabilityErrors").get("installabilityErrors", ["no answer"])
            if errors:
                raise AssertionError("Chromium would not install the page: %s" % errors)
            print("ok: Chromium can install the page as an app")
            first = caches(browser)

            browser.page("Network.enable")
            browser.page("Network.emulateNetworkConditions", dict(network, offline=True))
            start_page(browser, server.url("index.html?offline"))
            browser.key("Space")
            browser.pump(1.0)
            expect_text(browser.screenshot(), "Level: 1.1", 16, 16, "game loaded with the network off")
            start_page(browser, server.url(""))  # the folder's address, as make serve-web gives it
            expect_text(browser.screenshot(), "Press [Space] to Continue.", 300, 300,
                        "the folder with the network off")
            browser.page("Network.emulateNetworkConditions", dict(network, offline=False))
            browser.page("Network.disable")

            # A new build: one file changes, so does the worker's cache name; the next visit takes it.
            with open(os.path.join(folder, "touch.js"), "a") as f:
                f.write("\n// another build\n")
            subprocess.check_call([sys.executable, os.path.join(ROOT, "web", "pack.py"), "site", folder])
            start_page(browser, server.url("index.html"))
            deadline = time.time() + 30
            now = first
            while time.time() < deadline and (now == first or len(now.split()) != 1):
                browser.pump(0.5)
                now = caches(browser)
            if now == first or len(now.split()) != 1:
                raise AssertionError("after a new build the caches are %r (before: %r)" % (now, first))
            print("ok: offline reload plays; a new build's cache %s replaced %s" % (now, first))
            check_clean(browser, "offline and after a new build")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


# A page whose offline copy never starts: what the page alone downloads.
NO_OFFLINE = "navigator.serviceWorker.register = function () { return new Promise(function () {}); };"


def first_visit(build_dir):
    """A first visit, at the folder's address as make serve-web gives it, downloads each file once,
    the offline copy's install included: the bytes web/serve.py sent then are at most 1.1 times what
    the page alone downloads."""
    sent = {}
    for offline_copy in (False, True):
        with cdp.session(build_dir) as (browser, server):
            if not offline_copy:
                browser.page("Page.addScriptToEvaluateOnNewDocument", {"source": NO_OFFLINE})
            start_page(browser, server.url(""))
            controlled = "navigator.serviceWorker.controller !== null"
            if offline_copy and not browser.wait_for(controlled, timeout=30):
                raise AssertionError("no service worker took the page over")
            browser.pump(1.0)
            answers = list(server.answers)
            sent[offline_copy] = sum(n for _, _, n in answers)
            whole = {}
            for path, status, _ in answers:
                name = path.split("?")[0]
                name = "/index.html" if name == "/" else name  # the folder's address is the page
                if status == 200:
                    whole[name] = whole.get(name, 0) + 1
            twice = sorted(name for name, n in whole.items() if n > 1)
            if twice:
                raise AssertionError("a first visit downloaded %s more than once: %s"
                                     % (twice, sorted(answers)))
    if sent[True] > 1.1 * sent[False]:
        raise AssertionError("a first visit sent %d bytes with the offline copy, %d without: over 1.1 times"
                             % (sent[True], sent[False]))
    print("ok: a first visit downloads each file once: %d bytes with the offline copy's install, %d for "
          "the page alone (%.3f times)" % (sent[True], sent[False], sent[True] / sent[False]))


def save_bytes(level, point):
    return list(level.to_bytes(4, "little")) + list(point.to_bytes(4, "little"))


def element_middle(browser, selector):
    return browser.eval("(function(){var r=document.querySelector(%r).getBoundingClientRect();"
                        "return [r.left + r.width / 2, r.top + r.height / 2];})()" % selector)


def game_files(browser):
    """The records and My levels as the game reads them at its start."""
    return browser.eval("(function(){var t=function(p){try{return FS.readFile(p,{encoding:'utf8'});}"
                        "catch(e){return null;}}; var l={}; FS.readdir('/levels').forEach(function(n){"
                        "if(n[0]!=='.')l[n]=t('/levels/'+n);}); return [t('/progress.txt'), l];})()")


def import_file(browser, path):
    """The Progress box's Import, touched, and `path` chosen in the file chooser: what it says."""
    if browser.eval("document.getElementById('carrybox').hidden"):
        browser.tap(*element_middle(browser, "#carry2"))
        browser.pump(0.2)
    browser.page("Page.setInterceptFileChooserDialog", {"enabled": True})
    first = len(browser.events)
    browser.tap(*element_middle(browser, "#carryin"))
    said = browser.eval("document.getElementById('carrysaid').textContent")
    deadline = time.time() + 10
    chooser = None
    while chooser is None and time.time() < deadline:
        browser.pump(0.1)
        chooser = next((m["params"] for m in browser.events[first:]
                        if m.get("method") == "Page.fileChooserOpened"), None)
    if chooser is None:
        raise AssertionError("Import a file opened no file chooser")
    browser.page("DOM.setFileInputFiles", {"files": [path], "backendNodeId": chooser["backendNodeId"]})
    if not browser.wait_for("document.getElementById('carrysaid').textContent !== %r" % said, timeout=10):
        raise AssertionError("the import said nothing")
    return browser.eval("document.getElementById('carrysaid').textContent")


def carry(build_dir):
    """Progress taken along: exported on a laptop as a download (the Progress button, clicked), then
    imported on a phone (touched) that has progress of its own: the records merged (the better time,
    the sum of deaths), both levels of one name kept, the further save; the game starts again with
    them. A foreign file is refused with one line and changes nothing."""
    folder = tempfile.mkdtemp(prefix="umbra-carry-")
    level = "7 3\n# # # # # # # \n# S1. . . E # \nm m m m m m m \n"
    try:
        with cdp.session(build_dir) as (browser, server):
            start_page(browser, server.url("index.html"))
            browser.eval("FS.writeFile('/game.save', new Uint8Array(%s));"
                         "FS.writeFile('/progress.txt', '0 1 1 600 2\\n1 1 1 900 1\\n2 1 0 0 4\\n');"
                         "FS.writeFile('/levels/corridor.txt', %r);"
                         "FS.writeFile('/levels/both.txt', 'theirs');"
                         % (save_bytes(2, 1), level))
            browser.call("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": folder})
            for button in ("#carry", "#carryout"):
                x, y = element_middle(browser, button)
                at = {"x": x, "y": y, "button": "left", "clickCount": 1}
                browser.page("Input.dispatchMouseEvent", dict(at, type="mousePressed"))
                browser.page("Input.dispatchMouseEvent", dict(at, type="mouseReleased"))
                browser.pump(0.3)
            exported = os.path.join(folder, "umbra-progress.txt")
            deadline = time.time() + 10
            while not os.path.exists(exported) and time.time() < deadline:
                browser.pump(0.2)
            if not os.path.exists(exported):
                raise AssertionError("no download of the progress: %s" % os.listdir(folder))
            print("ok: the Progress button downloads %d bytes as umbra-progress.txt"
                  % os.path.getsize(exported))

        with cdp.session(build_dir) as (browser, server):
            emulate(browser, 390, 844, 3, True)
            start_page(browser, server.url("index.html"))
            browser.eval("FS.writeFile('/save/game.save', new Uint8Array(%s));"
                         "FS.writeFile('/save/progress.txt', '0 1 1 500 3\\n');"
                         "FS.mkdir('/save/levels'); FS.writeFile('/save/levels/both.txt', 'mine');"
                         "window.umbraSynced = false;"
                         "FS.syncfs(false, function () { window.umbraSynced = true; })"
                         % save_bytes(0, 1))
            if not browser.wait_for("window.umbraSynced", timeout=10):
                raise AssertionError("the phone's own progress did not reach IndexedDB")
            start_page(browser, server.url("index.html"))
            foreign = os.path.join(folder, "notes.txt")
            with open(foreign, "w") as f:
                f.write("not progress\n")
            before = game_files(browser)
            said = import_file(browser, foreign)
            if said != "notes.txt is not a progress file of this game; nothing was changed.":
                raise AssertionError("a foreign file: %r" % said)
            browser.pump(2.5)
            if game_files(browser) != before or not browser.eval("Module.umbraFrames.frames > 100"):
                raise AssertionError("a foreign file changed the files or reloaded the page")
            print("ok: a foreign file: %r" % said)

            browser.eval("window.umbraBeforeImport = true")
            said = import_file(browser, exported)
            want = ("Imported from umbra-progress.txt: the save at level 3.1, 3 level records merged and "
                    "2 levels (1 under a new name). The game starts again with it.")
            if said != want:
                raise AssertionError("the import said %r, not %r" % (said, want))
            if not browser.wait_for("!window.umbraBeforeImport && typeof Module !== 'undefined' && "
                                    "Module.umbraFrames && Module.umbraFrames.frames > 30", timeout=30):
                raise AssertionError("the page did not start again after the import")
            records, levels = game_files(browser)
            lines = [line for line in records.splitlines() if not line.startswith("#")]
            if lines != ["0 1 1 500 5", "1 1 1 900 1", "2 1 0 0 4"] or levels != {
                    "both.txt": "mine", "both (2).txt": "theirs", "corridor.txt": level}:
                raise AssertionError("after the import: records %s, levels %s" % (lines, levels))
            emulate(browser, 640, 1100, 1, True)
            browser.pump(0.3)
            expect_text(browser.screenshot(), "Press [Space] to Continue.", 300, 300,
                        "the title after the import")
            browser.key("Space")
            browser.pump(1.0)
            expect_text(browser.screenshot(), "Level: 3.1", 16, 16, "the imported save")
            print("ok: %s" % said)
            check_clean(browser, "taking the progress along")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


# A pad in the browser's standard mapping whose south button the test presses; the browser's SDL
# reads a pad's state again only when its timestamp changes.
FAKE_PAD = """
(function () {
  var pad = {id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: 1,
             axes: [0, 0, 0, 0], buttons: []};
  for (var i = 0; i < 17; i++) pad.buttons.push({pressed: false, value: 0});
  navigator.getGamepads = function () { return [pad]; };
  window.umbraTestPad = function (button, down) {
    pad.buttons[button] = {pressed: down, value: down ? 1 : 0};
    pad.timestamp++;
  };
})();
"""


def gamepad(build_dir):
    with cdp.session(build_dir) as (browser, server):
        browser.page("Page.addScriptToEvaluateOnNewDocument", {"source": FAKE_PAD})
        start_page(browser, server.url("index.html"))
        browser.eval("umbraTestPad(0, true)")
        browser.pump(0.3)
        browser.eval("umbraTestPad(0, false)")
        browser.pump(1.0)
        expect_text(browser.screenshot(), "Level: 1.1", 16, 16, "the pad's south button on the title")
        check_clean(browser, "with a gamepad")


def plain_server(build_dir):
    """From a static host that compresses nothing: the page still loads within its budget."""
    with cdp.session(build_dir, plain=True) as (browser, server):
        sizes = wire_bytes(browser, server.url("index.html"))
        total = sum(sizes.values())
        if total > 700 * 1024:
            raise AssertionError("%d bytes from a plain server, over 700 KB: %s" % (total, sizes))
        expect_text(browser.screenshot(), "Press [Space] to Start.", 300, 300, "title from a plain server")
        print("ok: %d bytes on the wire from a server that compresses nothing" % total)


class _Host(http.server.SimpleHTTPRequestHandler):
    """An ordinary static host: files by their suffix's type, no headers or encodings of ours."""

    def log_message(self, *args):
        pass


def zip_site(build_dir):
    """make web-zip's archive, unpacked as it is into a folder deep in a plain static host: relative
    names only, and the page there plays with a clean console."""
    folder = tempfile.mkdtemp(prefix="umbra-zip-")
    archive = os.path.join(folder, "umbra-web.zip")
    pack.write_zip(build_dir, archive)
    with zipfile.ZipFile(archive) as z:
        names = z.namelist()
        bad = [n for n in names if n.startswith("/") or ".." in n.split("/") or "\\" in n]
        if bad or "index.html" not in names:
            raise AssertionError("the zip's names: %s" % names)
        z.extractall(os.path.join(folder, "games", "umbra"))
    host = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(_Host, directory=folder))
    threading.Thread(target=host.serve_forever, daemon=True).start()
    try:
        with cdp.session() as (browser, _):
            start_page(browser, "http://127.0.0.1:%d/games/umbra/index.html" % host.server_address[1])
            expect_text(browser.screenshot(), "Press [Space] to Start.", 300, 300, "title from the zip")
            browser.key("Space")
            browser.pump(1.0)
            expect_text(browser.screenshot(), "Level: 1.1", 16, 16, "new game from the zip")
            check_loaders(browser)
            check_clean(browser, "from the zip on a plain host")
            print("ok: the zip (%s) plays from a subfolder of a plain static host" % ", ".join(sorted(names)))
    finally:
        host.shutdown()
        host.server_close()
        shutil.rmtree(folder, ignore_errors=True)


def everyone(build_dir):
    """The palette and the game speed chosen on the settings screen (O), kept over a reload: the
    clear palette's save point under the figure in the first level, and the level's name, which
    stays 240 steps (4 s at full speed), still shown after 5.5 s at half speed."""
    with cdp.session(build_dir) as (browser, server):
        start_page(browser, server.url("index.html"))
        browser.key("Space")
        browser.pump(1.0)
        normal = browser.screenshot()
        expect_text(normal, "Level: 1.1", 16, 16, "a new game in the default palette")
        browser.key("Escape")
        browser.pump(0.5)
        browser.key("O")
        browser.pump(0.5)
        expect_text(browser.screenshot(), "Settings", 288, 24, "O on the title")
        # Down to the palette's row, one step right, down to the speed's, five steps left: 50.
        for key in ["Down"] * 6 + ["Right", "Down"] + ["Left"] * 5:
            browser.key(key)
            browser.pump(0.15)  # released for a step or more before the next press
        browser.pump(0.3)
        browser.key("Escape")
        browser.pump(0.5)
        kept = browser.eval("FS.readFile('/save/settings.ini', {encoding: 'utf8'})")
        if "palette = clear\n" not in kept or "game_speed = 50\n" not in kept:
            raise AssertionError("the settings screen kept: %r" % kept)
        print("ok: the settings screen keeps palette = clear and game_speed = 50")
        reload_with_settings(browser, server, kept)
        browser.key("Space")  # continues the level: its name shows again for 240 steps
        browser.pump(5.5)
        slow = browser.screenshot()
        expect_text(slow, "First light", (640 - 8 * 11) // 2, 456,
                    "the level's name after 5.5 s at half speed")
        cell = [(x, y) for y in range(180, 280) for x in range(240, 340) if slow[y][x] != normal[y][x]]
        if len(cell) < 200:
            raise AssertionError("the clear palette changed %d pixels round the save point" % len(cell))
        print("ok: the clear palette's pictures are drawn (%d pixels differ round the save point)"
              % len(cell))
        check_clean(browser, "with the clear palette at half speed")


def languages(build_dir):
    """The browser's language, as the page hands it to the game: German and Spanish titles, the
    letters drawn from the game's own font, and no translation under English."""
    titles = (("de-DE", "[Space] dr\u00fccken zum Starten."), ("es-ES", "Pulsa [Space] para empezar."))
    for lang, line in titles:
        with cdp.session(build_dir) as (browser, server):
            # Headless Chromium speaks en-US whatever it is told at start; a page sees this instead.
            agent = browser.eval("navigator.userAgent")
            browser.page("Emulation.setUserAgentOverride",
                         {"userAgent": agent, "acceptLanguage": lang + ",en"})
            start_page(browser, server.url("index.html"))
            expect_text(browser.screenshot(), line, 300, 300, "the title in " + lang)
            if not any("Lang_Init: The texts in " + lang[:2] in c for c in browser.console):
                raise AssertionError("no catalogue read for %s: %s" % (lang, browser.console[-5:]))
            check_clean(browser, "in " + lang)


def run(build_dir, only=()):
    for part in (desktop, boxes, phone, phone_rebound, phone_screens, phone_screens_rebound, offline,
                 first_visit, carry, gamepad, plain_server, zip_site, everyone, languages):
        if only and part.__name__ not in only:
            continue
        print("-- %s" % part.__name__)
        part(build_dir)


if __name__ == "__main__":
    run(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-web"), sys.argv[2:])
