#!/usr/bin/env python3
"""How the game runs in headless Chromium: the bytes on the wire (from web/serve.py, which sends the
pre-compressed files, and from a server that compresses nothing), the time to the first frame from
127.0.0.1 and over a network throttled to 10 Mbit/s with 40 ms latency, and on every campaign level
the frames drawn a second, the frames slow enough to lose logic steps (over the frame loop's 50 ms
cap), the logic steps a second, and the debug profile the game prints when a level is left; then
the steps a second again with the processor throttled 4x, as a phone's; beside each, the processor
time the page's main thread took a second (its own clock, which a busy machine does not inflate).
The first frame is timed in a browser just started (whose first WebGL context takes most of the
time) and in one already running, with the stages of the load beside it. A measurement, not a test.

usage: web/bench_web.py [BUILD_WEB_DIR] [SECONDS_PER_LEVEL] [LEVEL,LEVEL...]"""

import glob
import json
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import test_web  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STEP_US = 1000000 // 60


STAGES = ("JSON.stringify(Object.assign({'runtime up': Module.umbraStarted,"
          " 'first frame': Module.umbraFirstFrame},"
          " Object.fromEntries(performance.getEntriesByType('resource').map(function (e) {"
          " return [e.name.split('/').pop() + ' in', e.responseEnd]; })),"
          " Object.fromEntries(performance.getEntriesByType('mark').map(function (e) {"
          " return [e.name.replace('umbra: ', ''), e.startTime]; }))))")


def stages(browser):
    """The load's stages, ms after the request, in the order they came."""
    got = json.loads(browser.eval(STAGES))
    return ", ".join("%s %.0f" % (k, v) for k, v in sorted(got.items(), key=lambda kv: kv[1])
                     if re.match(r"(game\.|runtime|first|program|data|context)", k))


def wire(build, plain):
    """Bytes on the wire, ms to the first frame and the load's stages, for one fresh load in a
    browser just started."""
    server = cdp.Server(build, plain=plain)
    browser = cdp.Browser()
    try:
        sizes = test_web.wire_bytes(browser, server.url("index.html"))
        return sum(sizes.values()), browser.eval("Module.umbraFirstFrame"), stages(browser)
    finally:
        browser.close()
        server.close()


def running_browser(build, loads):
    """ms to the first frame and the stages of each load in a browser that already runs (its GPU
    process up, as a player's is), the page's files not cached and its offline copy bypassed."""
    server = cdp.Server(build)
    browser = cdp.Browser()
    rows = []
    try:
        browser.page("Network.enable")
        browser.page("Network.setCacheDisabled", {"cacheDisabled": True})
        browser.page("Network.setBypassServiceWorker", {"bypass": True})
        for n in range(loads + 1):
            browser.navigate(server.url("index.html?load=%d" % n))
            if not browser.wait_for("typeof Module !== 'undefined' && Module.umbraFirstFrame && "
                                    "location.search === '?load=%d'" % n, timeout=60):
                raise SystemExit("the page drew nothing")
            if n:  # the first load starts the browser's GPU process
                rows.append((browser.eval("Module.umbraFirstFrame"), stages(browser)))
    finally:
        browser.close()
        server.close()
    return rows


def first_frame(build, latency_ms, bits_per_s):
    """ms from the request to the first frame shown, the network throttled, nothing cached."""
    server = cdp.Server(build)
    browser = cdp.Browser()
    try:
        browser.page("Network.enable")
        browser.page("Network.setCacheDisabled", {"cacheDisabled": True})
        browser.page("Network.emulateNetworkConditions", {
            "offline": False, "latency": latency_ms, "downloadThroughput": bits_per_s / 8,
            "uploadThroughput": bits_per_s / 8})
        browser.navigate(server.url("index.html"))
        if not browser.wait_for("typeof Module !== 'undefined' && Module.umbraFirstFrame", timeout=60):
            raise SystemExit("the page drew nothing over the throttled network")
        return browser.eval("Module.umbraFirstFrame")
    finally:
        browser.close()
        server.close()


def main_thread_cpu(browser, started):
    """The page's main thread's own processor time, ms a second, from the trace begun at `started`
    (the thread's clock, not the wall's: what a busy machine's other programs do not add to)."""
    first = len(browser.events)
    browser.call("Tracing.end")
    events = [e for m in browser.events[started:first] if m.get("method") == "Tracing.dataCollected"
              for e in m["params"]["value"]]
    deadline = time.time() + 60
    while True:
        msg = browser._read_message(deadline)
        if msg.get("method") == "Tracing.dataCollected":
            events.extend(msg["params"]["value"])
        if msg.get("method") == "Tracing.tracingComplete":
            break
    names = {(e["pid"], e["tid"]): e["args"]["name"] for e in events
             if e.get("ph") == "M" and e.get("name") == "thread_name"}
    frames = {}
    for e in events:
        key = (e.get("pid"), e.get("tid"))
        if names.get(key) == "CrRendererMain" and e.get("name") == "FireAnimationFrame":
            frames[key] = frames.get(key, 0) + 1
    if not frames:
        return -1.0
    game = max(frames, key=frames.get)  # the game's page draws; the others are the browser's
    tasks = [e for e in events if (e.get("pid"), e.get("tid")) == game and
             e.get("name") == "ThreadControllerImpl::RunTask" and "tdur" in e]
    span = (max(e["ts"] + e["dur"] for e in tasks) - min(e["ts"] for e in tasks)) / 1e6
    return sum(e["tdur"] for e in tasks) / 1000.0 / span


def play_levels(build, levels, seconds, cpu_rate):
    """Per level: load ms, frames/s, steps/s, slow frames, worst frame and the profile."""
    server = cdp.Server(build)
    browser = cdp.Browser()
    rows = {}
    try:
        browser.page("Emulation.setCPUThrottlingRate", {"rate": cpu_rate})
        for level in levels:
            browser.console.clear()
            browser.navigate(server.url("index.html?debug&level=%d" % level))
            if not browser.wait_for("typeof Module !== 'undefined' && Module.umbraFrames && "
                                    "Module.umbraFrames.frames > 10", timeout=120):
                raise SystemExit("level %d: the game did not start" % level)
            load_ms = browser.eval("Module.umbraFirstFrame")
            browser.key("Space")  # continue the saved level
            started = len(browser.events)
            categories = ["toplevel", "devtools.timeline"]
            browser.call("Tracing.start", {"traceConfig": {"includedCategories": categories},
                                           "transferMode": "ReportEvents"})
            browser.eval("Module.umbraFrames = {frames: 0, slow: 0, worst: 0, lost: 0}")
            start = time.time()
            # Walk about, so the view and the lighting move as in play.
            while time.time() - start < seconds:
                for direction in ("Right", "Down", "Left", "Up"):
                    browser.key(direction, hold=min(0.6, seconds / 8))
            stats = browser.eval("Module.umbraFrames")
            elapsed = time.time() - start
            cpu = main_thread_cpu(browser, started)
            browser.key("Escape")  # back to the title: the profile is printed
            browser.pump(0.3)
            prof = {k: int(v) for k, v in re.findall(r"(t_\w+?)\.+:\s*(-?\d+)", "\n".join(browser.console))}
            # Logic time is lost only where a frame took longer than the cap.
            steps = 60.0 * (1.0 - stats["lost"] / 1000.0 / elapsed)
            rows[level] = (load_ms, stats["frames"] / elapsed, steps, stats["slow"], stats["worst"], prof,
                           cpu)
    finally:
        browser.close()
        server.close()
    return rows


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-web")
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 5.0
    names = " ".join(os.listdir(os.path.join(ROOT, "data")))
    levels = sorted(int(m) for m in re.findall(r"level_(\d+)\.txt", names))
    if len(sys.argv) > 3:
        levels = [int(n) for n in sys.argv[3].split(",")]
    files = [f for f in glob.glob(os.path.join(build, "*")) if f.endswith((".html", ".js", ".wasm", ".pack"))]
    total = sum(os.path.getsize(f) for f in files)
    print("files: %d bytes in %s" % (total, ", ".join(sorted(map(os.path.basename, files)))))
    for plain in (False, True):
        size, ms, when = wire(build, plain)
        print("wire: %d bytes (%.0f KB) from %s, first frame %.0f ms after the request" % (
            size, size / 1024.0, "a server that compresses nothing" if plain else "web/serve.py", ms))
        print("  stages (ms): %s" % when)
    for ms, when in running_browser(build, 3):
        print("first frame in a running browser: %.0f ms (%s)" % (ms, when))
    print("first frame at 10 Mbit/s and 40 ms: %.0f ms" % first_frame(build, 40, 10e6))
    plainly = play_levels(build, levels, seconds, 1)
    throttled = play_levels(build, levels, seconds, 4)
    print("%-5s %8s %8s %7s %6s %9s %8s %8s %8s %8s %8s %7s | %8s %7s %6s %9s %7s" % (
        "level", "load ms", "frames/s", "steps/s", "slow", "worst ms", "proc us", "col us", "over us",
        "post us", "draw us", "main ms", "4x fr/s", "steps/s", "slow", "worst ms", "main ms"))
    for level in levels:
        load_ms, fps, steps, slow, worst, prof, cpu = plainly[level]
        _, fps4, steps4, slow4, worst4, _, cpu4 = throttled[level]
        print("%-5d %8.0f %8.1f %7.1f %6d %9.1f %8d %8d %8d %8d %8d %7.0f | %8.1f %7.1f %6d %9.1f %7.0f" % (
            level, load_ms, fps, steps, slow, worst, prof.get("t_proc", -1), prof.get("t_col", -1),
            prof.get("t_over", -1), prof.get("t_postproc", -1), prof.get("t_draw", -1), cpu,
            fps4, steps4, slow4, worst4, cpu4))
    print("A step is due every %d us; a frame slower than 50000 us loses steps (the 'slow' columns); "
          "'4x' is the processor throttled 4x; 'main ms' is the page's main thread's own processor time "
          "a second of play, by its thread clock." % STEP_US)


if __name__ == "__main__":
    main()
