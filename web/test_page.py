#!/usr/bin/env python3
"""The page's words when the game cannot run, in headless Chromium: WebGL turned off, the data
package (game.pack) missing or cut short (each with a reload button), the game stopped; and a save
in IndexedDB that names a level or a save point that is not there, kept aside with one line and a
new game offered.

usage: web/test_page.py BUILD_WEB_DIR"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
from test_web import expect_text, start_page  # noqa: E402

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


def run(build):
    folders = []
    browser = None
    server = None
    try:
        browser = cdp.Browser(extra_args=["--disable-webgl"])
        server = cdp.Server(build)
        expect_words(browser, server.url("index.html"), "The game needs WebGL", False, "WebGL turned off")
        browser.close()
        server.close()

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
