#!/usr/bin/env python3
"""How the game runs in headless Chromium: the page's load time and download, and on every campaign
level the frames drawn a second, the frames slow enough to lose logic steps (over the frame loop's
50 ms cap), and the debug profile the game prints when a level is left. A measurement, not a test.

usage: web/bench_web.py [BUILD_WEB_DIR] [SECONDS_PER_LEVEL] [LEVEL,LEVEL...]"""

import glob
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STEP_US = 1000000 // 60


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-web")
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 5.0
    files = [f for f in glob.glob(os.path.join(build, "*")) if f.endswith((".html", ".js", ".wasm", ".data"))]
    total = sum(os.path.getsize(f) for f in files)
    print("download: %d bytes (%.2f MB) in %s" % (total, total / 1e6, ", ".join(sorted(map(os.path.basename, files)))))
    levels = sorted(int(m) for m in re.findall(r"level_(\d+)\.txt", " ".join(os.listdir(os.path.join(ROOT, "data")))))
    if len(sys.argv) > 3:
        levels = [int(n) for n in sys.argv[3].split(",")]
    server = cdp.Server(build)
    browser = cdp.Browser()
    try:
        print("%-5s %8s %8s %7s %6s %9s %8s %8s %8s %8s %8s" % ("level", "load ms", "frames/s", "steps/s",
                                                                "slow", "worst ms",
                                                          "proc us", "col us", "over us", "post us", "draw us"))
        for level in levels:
            browser.console.clear()
            browser.navigate(server.url("index.html?debug&level=%d" % level))
            if not browser.wait_for("typeof Module !== 'undefined' && Module.umbraFrames && "
                                    "Module.umbraFrames.frames > 10", timeout=60):
                raise SystemExit("level %d: the game did not start" % level)
            load_ms = browser.eval("Module.umbraStarted")
            browser.key("Space")  # continue the saved level
            browser.eval("Module.umbraFrames = {frames: 0, slow: 0, worst: 0, lost: 0}")
            start = time.time()
            # Walk about, so the view and the lighting move as in play.
            while time.time() - start < seconds:
                for direction in ("Right", "Down", "Left", "Up"):
                    browser.key(direction, hold=min(0.6, seconds / 8))
            stats = browser.eval("Module.umbraFrames")
            elapsed = time.time() - start
            browser.key("Escape")  # back to the title: the profile is printed
            browser.pump(0.3)
            prof = {k: int(v) for k, v in re.findall(r"(t_\w+?)\.+:\s*(-?\d+)", "\n".join(browser.console))}
            # Logic time is lost only where a frame took longer than the cap.
            steps = 60.0 * (1.0 - stats["lost"] / 1000.0 / elapsed)
            print("%-5d %8.0f %8.1f %7.1f %6d %9.1f %8d %8d %8d %8d %8d" % (
                level, load_ms, stats["frames"] / elapsed, steps, stats["slow"], stats["worst"], prof.get("t_proc", -1),
                prof.get("t_col", -1), prof.get("t_over", -1), prof.get("t_postproc", -1), prof.get("t_draw", -1)))
    finally:
        browser.close()
        server.close()
    print("A step is due every %d us; a frame slower than 50000 us loses steps (the 'slow' column)." % STEP_US)


if __name__ == "__main__":
    main()
