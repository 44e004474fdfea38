#!/usr/bin/env python3
"""Links that carry a level, in headless Chromium: the page opened with #play= and a level file in
URL-safe base64 checks the level's proof before it plays. A proven level says so and plays to its
exit under its own name (its title, else "Shared level"); one whose proof dies says why; a link
spoilt on its way says so in one sentence, with no file name or line number. The browser's own
editor makes the link of a level it has test-played to the exit.

usage: web/test_link.py BUILD_WEB_DIR"""

import base64
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
from test_web import ROOT, WHITE, start_page, text_problems  # noqa: E402

CORRIDOR = "7 3\n# # # # # # # \n# S1. . . E # \nm m m m m m m \n"
SPIKES = "7 3\n# # # # # # # \n# S1| . . E # \nm m m m m m m \n"
PROOF = "# proof seed 1234\n100 R\n"
YELLOW = (255, 255, 102)
DAMAGED = "This link was damaged when it was copied; ask for it again."


def link(text, padding):
    b64 = base64.urlsafe_b64encode(text.encode()).decode()
    return "#play=" + (b64 if padding else b64.rstrip("="))


def expect(img, text, x, y, colour, what):
    problems = text_problems(img, text, x, y, colour)
    if problems:
        raise AssertionError("%s: %r not at (%d, %d): %s" % (what, text, x, y, "; ".join(problems[:4])))
    print("ok: %s shows %r" % (what, text))


def open_link(browser, server, n, fragment):
    start_page(browser, server.url("index.html?link=%d%s" % (n, fragment)))  # a new query: a new page
    browser.pump(0.5)
    return browser.screenshot()


def press(browser, key, code, vk, text=None, modifiers=0):
    """A key the shared table lacks: letters, digits and chords (2 Ctrl, 8 Shift)."""
    base = {"code": code, "key": key, "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk,
            "modifiers": modifiers}
    down = dict(base, type="keyDown")
    if text:
        down["text"] = text
    browser.page("Input.dispatchKeyEvent", down)
    browser.pump(0.15)
    browser.page("Input.dispatchKeyEvent", dict(base, type="keyUp"))
    browser.pump(0.15)


def ctrl(browser, key, code, vk):
    """Ctrl held around a key, as the page's SDL follows the modifiers: by their own key events."""
    control = {"code": "ControlLeft", "key": "Control", "windowsVirtualKeyCode": 17,
               "nativeVirtualKeyCode": 17}
    browser.page("Input.dispatchKeyEvent", dict(control, type="keyDown", modifiers=2))
    browser.pump(0.1)
    press(browser, key, code, vk, modifiers=2)
    browser.page("Input.dispatchKeyEvent", dict(control, type="keyUp"))
    browser.pump(0.15)


def click(browser, x, y):
    """The left button on the picture's pixel (x, y)."""
    rect = browser.eval("(function(){var r=document.getElementById('canvas').getBoundingClientRect();"
                        "return [r.left, r.top, r.width / 640];})()")
    at = {"x": rect[0] + x * rect[2], "y": rect[1] + y * rect[2], "button": "left", "clickCount": 1}
    browser.page("Input.dispatchMouseEvent", dict(at, type="mouseMoved", button="none"))
    browser.page("Input.dispatchMouseEvent", dict(at, type="mousePressed"))
    browser.pump(0.1)
    browser.page("Input.dispatchMouseEvent", dict(at, type="mouseReleased"))
    browser.pump(0.15)


def make_link_in_the_editor(browser, server):
    """The browser's own editor: a start and an exit painted into a new room, test-played to the
    exit, and Ctrl+L's link, which must then open as proven."""
    start_page(browser, server.url("index.html?editor"))
    press(browser, "l", "KeyL", 76, "l")  # the level list
    browser.key("Right")  # My levels
    press(browser, "e", "KeyE", 69, "e")  # a new level
    browser.pump(0.5)
    press(browser, "1", "Digit1", 49, "1")
    click(browser, 32 * 3 + 48, 16 + 32 * 3 + 48)
    press(browser, "E", "KeyE", 69, "E", modifiers=8)
    click(browser, 32 * 8 + 48, 16 + 32 * 3 + 48)
    browser.page("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": 1, "y": 1})  # off the room
    ctrl(browser, "l", "KeyL", 76)
    if browser.eval("window.umbraLink || ''"):
        raise AssertionError("a link was made of an unproven room")
    browser.key("Enter")
    browser.pump(0.5)
    browser.key("Right", hold=1.5)
    browser.key("Space")
    browser.pump(0.5)
    ctrl(browser, "l", "KeyL", 76)
    url = browser.eval("window.umbraLink || ''")
    if "#play=" not in url:
        raise AssertionError("no link after the test-play: %r" % url)
    print("ok: the editor's link %s..." % url[:60])
    return url


def run(build_dir):
    server = cdp.Server(build_dir)
    browser = cdp.Browser()
    try:
        url = make_link_in_the_editor(browser, server)
        start_page(browser, url.replace("?editor", "?made"))
        browser.pump(0.5)
        expect(browser.screenshot(), "A shared level: PROVEN.", 16, 180, WHITE, "the editor's link")

        # Proven, without padding (the file's length leaves some): checked, then played to the exit.
        text = CORRIDOR + PROOF
        assert len(text.encode()) % 3 != 0
        shot = open_link(browser, server, 1, link(text, padding=False))
        expect(shot, "A shared level: PROVEN.", 16, 180, WHITE, "proven link")
        browser.key("Space")
        browser.pump(0.5)
        expect(browser.screenshot(), "Shared level", 16, 16, WHITE, "proven link played")
        browser.key("Right", hold=1.5)
        browser.pump(0.3)
        expect(browser.screenshot(), "Level Complete.", 300, 300, (255, 255, 0), "proven link played")

        # A proof that dies, with padding: shown as not proven, with the reason; never as proven.
        shot = open_link(browser, server, 2, link(SPIKES + PROOF, padding=True))
        expect(shot, "A shared level: NOT PROVEN.", 16, 180, WHITE, "broken link")
        said = [line for line in browser.console if "Solo_LinkMain" in line]
        if not said or "NOT PROVEN (died at step" not in said[-1]:
            raise AssertionError("the broken link's check said %s" % said[-1:])
        print("ok: %s" % said[-1])

        # A level with a title plays under it.
        open_link(browser, server, 3, link(CORRIDOR + "# title: The Long Hall\n" + PROOF, padding=False))
        browser.key("Space")
        browser.pump(0.5)
        expect(browser.screenshot(), "The Long Hall", 16, 16, WHITE, "a titled link played")

        # Spoilt on the way: the level, or only its proof.
        spoilt = ((4, "#play=AAEC_w", "bytes that are not text"),
                  (5, link("7 " + CORRIDOR[3:], padding=False), "a level whose header lost its height"),
                  (6, link(CORRIDOR + PROOF, padding=False)[:-2] + "!!", "a link with letters base64 lacks"))
        for n, fragment, what in spoilt:
            shot = open_link(browser, server, n, fragment)
            expect(shot, DAMAGED, 16, 180, WHITE, what)
            ink = [(x, y) for y in range(200, 250) for x in range(640) if shot[y][x] != (0, 0, 0)]
            if ink:
                raise AssertionError("%s: more than the one sentence on the screen, at %s" % (what, ink[:3]))
        shot = open_link(browser, server, 7, link(CORRIDOR + "# proof seed 1234\n0 R\n", padding=False))
        expect(shot, "A shared level: NOT PROVEN.", 16, 180, WHITE, "a damaged proof")
        expect(shot, "Its proof was damaged when the link was copied.", 16, 204, YELLOW, "a damaged proof")
    except Exception:
        print("console of the page:\n  " + "\n  ".join(browser.console[-30:]))
        raise
    finally:
        browser.close()
        server.close()
    print("ok: links carry levels, checked before they play")


if __name__ == "__main__":
    run(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-web"))
