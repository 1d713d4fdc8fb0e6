"""How busy the intro's page keeps the browser's main thread while the intro runs (a
measurement to read, not a test): the share of real time spent on tasks and on script, and,
from a sampling profile taken after it, where the main thread's time goes by function. With
--title it measures the title waiting for its key instead of the fire and the scroller.

Usage: page_busy.py BUILD_WEB_DIR [--seconds 10] [--top 25] [--title]"""
import argparse
import collections
import functools
import http.server
import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, find_chromium  # noqa: E402


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def metrics(browser):
    found = browser.call("Performance.getMetrics")["metrics"]
    return {m["name"]: m["value"] for m in found}


# Times the page's handlers the program calls: the frame's way onto the canvas, the sound's
# to the audio thread.
TIME_HANDLERS = r"""
window.pageBusy = {};
for (const name of ['draw', 'audio']) {
  const handler = Module.page[name];
  const spent = pageBusy[name] = {calls: 0, ms: 0};
  Module.page[name] = (...args) => {
    const start = performance.now();
    handler(...args);
    spent.ms += performance.now() - start;
    ++spent.calls;
  };
}
"""


def busy(browser, seconds):
    """The shares of real time the main thread spent on tasks, script, layout and style, and
    in the page's handlers."""
    names = ("TaskDuration", "ScriptDuration", "LayoutDuration", "RecalcStyleDuration")
    browser.evaluate(TIME_HANDLERS)
    frames = browser.evaluate("plovika.stats.frames")
    before, start = metrics(browser), time.monotonic()
    time.sleep(seconds)
    after, span = metrics(browser), time.monotonic() - start
    handlers = browser.evaluate("pageBusy")
    fps = (browser.evaluate("plovika.stats.frames") - frames) / span
    shares = {n: (after[n] - before[n]) / span for n in names}
    for name, spent in handlers.items():
        shares["page.%s (%d calls)" % (name, spent["calls"])] = spent["ms"] / 1000 / span
    return shares, fps


def profile(browser, seconds):
    """Self time per function (name and file) over `seconds`, from the sampling profiler."""
    browser.call("Profiler.enable")
    browser.call("Profiler.setSamplingInterval", {"interval": 200})
    browser.call("Profiler.start")
    time.sleep(seconds)
    result = browser.call("Profiler.stop")["profile"]
    nodes = {n["id"]: n for n in result["nodes"]}
    self_us = collections.Counter()
    for sample, delta in zip(result["samples"], result["timeDeltas"]):
        frame = nodes[sample]["callFrame"]
        where = os.path.basename(frame["url"]) or "-"
        self_us["%s (%s)" % (frame["functionName"] or "(anonymous)", where)] += delta
    return self_us


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("page")
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--top", type=int, default=25)
    parser.add_argument("--title", action="store_true")
    args = parser.parse_args()
    chromium = find_chromium()
    if not chromium:
        raise SystemExit("no chromium on this machine")
    handler = functools.partial(QuietHandler, directory=os.path.abspath(args.page))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    browser = Browser(chromium)
    try:
        # The key script leaves the title and lets the intro run on: the fire and the scroller.
        query = "autostart=1" if args.title else "keys=3:space"
        browser.open("http://127.0.0.1:%d/?%s&time=12:00:00" % (server.server_address[1], query))
        browser.viewport(1280, 800)
        browser.call("Performance.enable")
        ready = "plovika.stats.titleUp" if args.title else "plovika.stats.frames > 600"
        if not browser.wait_for("window.plovika && " + ready, 60):
            raise SystemExit("the intro did not reach the scene to measure")
        shares, fps = busy(browser, args.seconds)
        print("%.1f frames per second over %.0f s" % (fps, args.seconds))
        for name, share in shares.items():
            print("  %-26s %5.1f%% of real time" % (name, share * 100))
        self_us = profile(browser, args.seconds)
        total = sum(self_us.values())
        print("sampled self time (%.0f s; idle and program counted as the profiler sees them):"
              % args.seconds)
        for name, us in self_us.most_common(args.top):
            print("  %5.1f%%  %s" % (100 * us / total, name))
    finally:
        browser.close()
        server.shutdown()


if __name__ == "__main__":
    main()
