#!/usr/bin/env python3
"""The page's words when the game cannot run, in headless Chromium: WebGL turned off (the words
centred over the picture's place, the touch controls hidden, nothing thrown), the data package
(game.pack) missing or cut short (each with a reload button), the game stopped; the loading bar
with the bytes received and in all, for the download and the offline copy's install, over a slow
network; and a save in IndexedDB that names a level or a save point that is not there, kept aside
with one line and a new game offered.

usage: web/test_page.py BUILD_WEB_DIR"""

import json
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
from test_web import emulate, expect_text, start_page  # noqa: E402

STATUS = "(document.getElementById('status') || {textContent: ''}).textContent"
SHOWN = ("(function(s){return s.style.display !== 'none' && s.offsetHeight > 0;})"
         "(document.getElementById('status'))")
RELOAD = "!!document.querySelector('#status button#reload')"


def copy_build(build, data):
    """The page and the game in a folder of their own, with the data package as `data` makes it."""
    d = tempfile.mkdtemp(prefix="umbra-page-")
    for name in ("index.html", "status.js", "touch.js", "game.js", "game.wasm.gz"):
        shutil.copy(os.path.join(build, name), d)
    data(os.path.join(build, "game.pack"), os.path.join(d, "game.pack"))
    return d


def cut_short(src, dst):
    with open(src, "rb") as f:
        whole = f.read()
    with open(dst, "wb") as f:
        f.write(whole[: len(whole) // 2])


def expect_words(browser, url, words, reload, what):
    browser.navigate(url)
    if not browser.wait_for("%s.indexOf(%r) >= 0" % (STATUS, words), timeout=60):
        raise AssertionError("%s: the page says %r, not %r; console: %s"
                             % (what, browser.eval(STATUS), words, browser.console[-5:]))
    browser.pump(1.5)  # the runtime's own status updates come and go meanwhile
    said = browser.eval(STATUS)
    if words not in said or not browser.eval(SHOWN):
        raise AssertionError("%s: after a moment the page says %r (shown: %s)"
                             % (what, said, browser.eval(SHOWN)))
    if browser.eval(RELOAD) != reload:
        raise AssertionError("%s: a reload button %s" % (what, "is missing" if reload else "is offered"))
    print("ok: %s: the page says %r%s" % (what, said, " with a reload button" if reload else ""))


def no_webgl(build):
    """On a phone upright and sideways and on a laptop: the words in the middle of the picture's
    place, no control left to touch, nothing thrown, and game.js never run."""
    with cdp.session(build, extra_args=["--disable-webgl"]) as (browser, server):
        for width, height, dpr, touch in ((390, 844, 3, True), (844, 390, 3, True), (800, 700, 1, False)):
            what = "WebGL turned off, %d x %d%s" % (width, height, " by touch" if touch else "")
            emulate(browser, width, height, dpr, touch)
            expect_words(browser, server.url("index.html?w=%d" % width), "The game needs WebGL", False, what)
            words, picture, shown, ran = browser.eval(
                "(function(){var s=document.getElementById('status'), r=document.createRange();"
                "r.selectNodeContents(s); var t=r.getBoundingClientRect(),"
                "c=document.getElementById('canvas').getBoundingClientRect();"
                "return [[t.left, t.top, t.right, t.bottom], [c.left, c.top, c.right, c.bottom],"
                "['pad', 'keys', 'touchhelp', 'loading'].filter(function(i){"
                "return getComputedStyle(document.getElementById(i)).display !== 'none';}),"
                "typeof FS !== 'undefined'];})()")
            middle = ((words[0] + words[2]) / 2 - (picture[0] + picture[2]) / 2,
                      (words[1] + words[3]) / 2 - (picture[1] + picture[3]) / 2)
            inside = (words[0] >= picture[0] and words[2] <= picture[2] and words[1] >= picture[1]
                      and words[3] <= picture[3])
            if not inside or max(abs(middle[0]), abs(middle[1])) > 2:
                raise AssertionError("%s: the words at %s are not centred over the picture at %s"
                                     % (what, words, picture))
            if shown:
                raise AssertionError("%s: %s still shown" % (what, shown))
            if ran or browser.problems:
                raise AssertionError("%s: game.js ran (%s), or the page logged %s"
                                     % (what, ran, browser.problems[:3]))
            print("ok: %s: the words centred over the picture, no control shown, nothing thrown" % what)


# Every change of the loading box, as the page shows it: the lines, their bars' fill, where they are.
LOADING_SEEN = """
window.umbraSeen = [];
new MutationObserver(function () {
  var box = document.getElementById('loading'), canvas = document.getElementById('canvas');
  if (!box || !canvas) return;
  var c = canvas.getBoundingClientRect(), shown = getComputedStyle(box).display !== 'none';
  function line(words, bar) {
    var l = document.getElementById(words), b = document.getElementById(bar);
    if (!shown || l.hidden || getComputedStyle(box).visibility === 'hidden') return null;
    var r = l.getBoundingClientRect();
    return {text: l.textContent, fill: b.hidden ? null : b.firstChild.offsetWidth / b.clientWidth,
            x: (r.left + r.right) / 2 - (c.left + c.right) / 2, y: (r.top - c.top) / c.height,
            inside: r.left >= c.left && r.right <= c.right && r.top >= c.top && r.bottom <= c.bottom};
  }
  var seen = [line('downloaded', 'downloadbar'), line('saved', 'savebar')];
  var last = umbraSeen[umbraSeen.length - 1];
  if (!last || JSON.stringify(last) !== JSON.stringify(seen)) umbraSeen.push(seen);
}).observe(document, {subtree: true, childList: true, characterData: true, attributes: true});
"""
KB = re.compile(r"^(.*): (\d+) KB of (\d+) KB$")


def loading_bar(build):
    """A first visit on a phone over 1.6 Mbit/s: the download's line counts up to the total of the
    three files as sent (game.js compressed), its bar as full as the count says, over the middle
    of the picture's place; then the install's line, to the total of the offline copy's files; and
    nothing left once both are done."""
    with open(os.path.join(build, "sw.js")) as f:
        sizes = json.loads(re.search(r"var FILES = (\{.*?\});", f.read()).group(1))
    sent = sum(os.path.getsize(os.path.join(build, f)) for f in ("game.wasm.gz", "game.pack", "game.js.gz"))
    with cdp.session(build) as (browser, server):
        emulate(browser, 390, 844, 3, True)
        browser.page("Page.addScriptToEvaluateOnNewDocument", {"source": LOADING_SEEN})
        browser.page("Network.enable")
        slow = {"offline": False, "latency": 40, "downloadThroughput": 200000, "uploadThroughput": -1}
        browser.page("Network.emulateNetworkConditions", slow)
        start_page(browser, server.url("index.html"))
        if not browser.wait_for("navigator.serviceWorker.controller !== null", timeout=30):
            raise AssertionError("no service worker took the page over")
        browser.pump(0.5)
        seen = browser.eval("umbraSeen")
        final = browser.eval("getComputedStyle(document.getElementById('loading')).display")
    counts = {"Downloading the game": [], "Saving it for offline play": []}
    for shot in seen:
        for line in shot:
            m = line and KB.match(line["text"])
            if not m:
                continue
            done, total = int(m.group(2)), int(m.group(3))
            counts[m.group(1)].append((done, total))
            if line["fill"] is None or abs(line["fill"] - done / total) > 0.02:
                raise AssertionError("%r: the bar is %s full" % (line["text"], line["fill"]))
            if not line["inside"] or abs(line["x"]) > 2:
                raise AssertionError("%r is not over the middle of the picture: %s" % (line["text"], line))
    for what, total in (("Downloading the game", sent), ("Saving it for offline play", sum(sizes.values()))):
        got = counts[what]
        dones = [d for d, _ in got]
        if len(set(dones)) < (5 if what.startswith("Down") else 2) or dones != sorted(dones):
            raise AssertionError("%s: counted %s" % (what, got))
        if {t for _, t in got} != {round(total / 1024)}:
            shown = {t for _, t in got}
            raise AssertionError("%s: the totals shown are %s, not %d KB"
                                 % (what, shown, round(total / 1024)))
        print("ok: %s: %d counts from %d to %d of %d KB"
              % (what, len(set(dones)), dones[0], dones[-1], got[0][1]))
    if not any(line and line["text"] == "Starting the game…" for shot in seen for line in shot):
        raise AssertionError("no \"Starting the game…\" once the download was whole")
    if final != "none":
        raise AssertionError("the loading box still shows once all is done")
    print("ok: the loading bar counted the download and the install, over the picture, then went")


def run(build):
    folders = []
    browser = None
    server = None
    try:
        no_webgl(build)
        loading_bar(build)
        browser = cdp.Browser()
        for what, data, words in (("no game.pack", lambda s, d: None, "The game could not be downloaded"),
                                  ("game.pack cut short", cut_short, "arrived cut short")):
            folders.append(copy_build(build, data))
            server = cdp.Server(folders[-1])
            expect_words(browser, server.url("index.html"), words, True, what)
            server.close()

        # The game stopped while it ran: said, and not cleared again.
        server = cdp.Server(build)
        start_page(browser, server.url("index.html"))
        browser.eval("setTimeout(function () { abort('a test stops the game'); }, 0)")
        if not browser.wait_for("%s.indexOf('The game stopped') >= 0" % STATUS, timeout=10):
            raise AssertionError("the stopped game: the page says %r" % browser.eval(STATUS))
        browser.pump(1.5)
        if "The game stopped; see the console." != browser.eval(STATUS) or not browser.eval(SHOWN):
            raise AssertionError("the stopped game: after a moment the page says %r" % browser.eval(STATUS))
        print("ok: a stopped game: the page says %r" % browser.eval(STATUS))

        # Saves in IndexedDB naming a level file or a save point that is not there.
        for save, line in (([99, 0, 0, 0, 1, 0, 0, 0],
                            "LoadGame: game.save names data/level_99.txt, which cannot be read"),
                           ([0, 0, 0, 0, 99, 0, 0, 0],
                            "LoadGame: game.save names save point 99, which data/level_00.txt lacks")):
            start_page(browser, server.url("index.html"))
            browser.eval("FS.writeFile('/save/game.save', new Uint8Array(%s)); window.umbraSynced = false;"
                         "FS.syncfs(false, function () { window.umbraSynced = true; })" % save)
            if not browser.wait_for("window.umbraSynced", timeout=10):
                raise AssertionError("the test's save did not reach IndexedDB")
            browser.console.clear()
            start_page(browser, server.url("index.html"))
            if not any(said.startswith(line) for said in browser.console):
                raise AssertionError("save %s: no line %r in %s" % (save, line, browser.console[-10:]))
            expect_text(browser.screenshot(), "Press [Space] to Start.", 300, 300, "save %s" % save)
            browser.console.clear()
            start_page(browser, server.url("index.html"))  # the bad save is not read again
            if any(said.startswith("LoadGame:") for said in browser.console):
                raise AssertionError("save %s read again after a reload: %s" % (save, browser.console[-5:]))
            expect_text(browser.screenshot(), "Press [Space] to Start.", 300, 300, "save %s, reloaded" % save)
            print("ok: save %s: one line, kept aside, a new game offered" % save)
    except Exception:
        if browser:
            print("console of the page:\n  " + "\n  ".join(browser.console[-30:]))
        raise
    finally:
        if browser:
            browser.close()
        if server:
            server.close()
        for d in folders:
            shutil.rmtree(d, ignore_errors=True)


if __name__ == "__main__":
    run(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.dirname(
        os.path.abspath(__file__))), "build-web"))
