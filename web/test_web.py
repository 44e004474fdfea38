#!/usr/bin/env python3
"""The whole game in headless Chromium: the page from a local server, real key presses, and the
canvas read back. Title text, a new game's level line, walking, and progress kept over a reload.

usage: web/test_web.py BUILD_WEB_DIR"""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WHITE = (255, 255, 255)


def load_font():
    """The game's own 8x8 glyphs, read from its source: code -> 8 rows of 8 booleans."""
    text = open(os.path.join(ROOT, "src", "engine", "FontData.cpp")).read()
    font = {}
    for code, rows in re.findall(r"\{\s*('(?:\\.|[^'\\])'|\d+)\s*,\s*((?:\"[.#]{8}\"\s*){8})\}", text):
        n = int(code) if code.isdigit() else ord(code[1:-1].encode().decode("unicode_escape"))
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
    masks = struct.unpack("<IIII", d[54:70]) if comp == 3 and hsize >= 56 else (0xFF0000, 0xFF00, 0xFF, 0xFF000000)
    if bpp != 32:
        raise ValueError("%s: %d bits a pixel" % (path, bpp))

    def part(px, mask):
        shift = (mask & -mask).bit_length() - 1
        return (px & mask) >> shift

    rows = []
    for y in range(abs(h)):
        line = off + (abs(h) - 1 - y if h > 0 else y) * w * 4
        rows.append([tuple(part(struct.unpack_from("<I", d, line + 4 * x)[0], m) for m in masks) for x in range(w)])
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


def run(build_dir):
    server = cdp.Server(build_dir)
    browser = cdp.Browser()
    try:
        start = time.time()
        start_page(browser, server.url("index.html"))
        print("page drawing %.2f s after the request" % (time.time() - start))
        # An 800 x 700 window leaves room for the 640 x 480 picture once, below the help line.
        size = browser.eval("(function(c){return [c.width, c.height, c.clientWidth, c.clientHeight];})"
                            "(document.getElementById('canvas'))")
        if size != [640, 480, 640, 480]:
            raise AssertionError("canvas of %s, not 640 x 480 shown once" % size)
        title = browser.screenshot()
        expect_text(title, "Press [Space] to Start.", 300, 300, "first title")
        expect_picture(title, os.path.join(ROOT, "data", "logo.bmp"), 170, 100, "first title")

        browser.key("Space")
        browser.pump(1.0)
        game = browser.screenshot()
        expect_text(game, "Level: 1.1", 16, 16, "new game")
        # The game's mixer plays into the page's sound once a key was pressed.
        audio = browser.eval("typeof SDL !== 'undefined' && SDL.audioContext ? "
                             "[SDL.audioContext.state, SDL.audio.freq, SDL.audio.channels] : null")
        if audio != ["running", 44100, 2]:
            raise AssertionError("sound after the first key: %s, not running at 44100 Hz in stereo" % audio)
        print("ok: sound runs after the first key")

        # Walking: the view follows the figure, so holding a free direction scrolls the room, which
        # changes far more of the canvas than the room's own animations do while it stands.
        browser.pump(2.0)  # the view settles on the figure first
        before = browser.screenshot()
        browser.pump(0.8)
        still = differing_pixels(before, browser.screenshot())
        moved = None
        for direction in ("Right", "Down", "Left", "Up"):
            browser.key(direction, hold=0.8)
            browser.pump(0.3)
            changed = differing_pixels(before, browser.screenshot())
            if changed > 3 * still + 2000:
                moved = direction
                break
        if not moved:
            raise AssertionError("no arrow key moved the figure (%d pixels change standing, %d walking)"
                                 % (still, changed))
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

        # Every picture, sound and level loaded, and nothing went wrong in the page.
        errors = [line for line in browser.console
                  if line.startswith("exception") or "Aborted" in line or "Failure" in line or "Cannot" in line]
        if errors:
            raise AssertionError("the page reported: %s" % errors[:3])
        print("ok: the game runs in the browser")
    except Exception:
        print("console of the page:\n  " + "\n  ".join(browser.console[-30:]))
        raise
    finally:
        browser.close()
        server.close()


if __name__ == "__main__":
    run(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-web"))
