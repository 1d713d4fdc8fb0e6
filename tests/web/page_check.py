"""Runs the intro's web page in headless chromium and checks it against the headless host:
the page loads without console errors, the canvas shows exactly the frames the headless host
renders (the title, the fire under the scroller, the set-up form), the audio worklet plays
sound that is not silent while the music runs, and Esc leads to the end screen with its "run
again" control. Exits 77 (skipped) when chromium or the web build is missing.

The module player's page is checked by the cases of player_check.py.

The page as people use it, at a desktop's and a phone's size, is checked by the cases of
intro_page.py.

Usage: page_check.py --page BUILD_WEB_DIR --native DIR_WITH_PLOVIKA_EXE
       intro|setup|refused|cards|desktop|phone|file|player-cards|player-wav|player-bad|
       player-fault|player-controls|player-list|player-pattern|player-meters
       [--shots DIR]   (saves screenshots of the page there)"""
import argparse
import functools
import http.server
import os
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, find_chromium  # noqa: E402
from intro_page import CASES as PAGE_CASES, run_intro_page_case  # noqa: E402
from player_check import run_player_case  # noqa: E402

SKIP = 77
FIXED_TIME = "12:00:00"  # the headless host's time of day, so the fire repeats
CASES = {
    # key script, command tail, then (name, retrace) of the frames compared
    "intro": ("3:space 24:esc", [], [("title", 200), ("scroller", 1500)]),
    # No key script: a real Esc goes through the page's key handling once the form is shown.
    "setup": ("", ["-s"], [("setup", 70)]),
    "refused": ("1:esc", [], []),  # with a card no PC has: the page says so and runs nothing
    "cards": ("2:space 7:esc", [], []),  # each card alone plays through the page
    # The page as people use it (intro_page.py), its poster against the headless title.
    "desktop": ("3:space 24:esc", [], [("title", 200)]),
    "phone": ("3:space 24:esc", [], [("title", 200)]),
    "file": ("", [], []),
}
# The module player's page.
PLAYER_CASES = ("player-cards", "player-wav", "player-bad", "player-fault", "player-controls",
                "player-list", "player-pattern", "player-meters")

MATCH_SCRIPT = r"""
window.plovikaTest = {
  load: async (url) => {
    const img = new Image();
    img.src = url;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const x = c.getContext('2d');
    x.drawImage(img, 0, 0);
    return {w: img.width, h: img.height, d: x.getImageData(0, 0, img.width, img.height).data};
  },
  // Resolves at the first frame equal to the picture at `url`, or with the fewest pixels any
  // frame of its size differed by once `ms` have passed.
  match: async (url, ms) => {
    const ref = await plovikaTest.load(url);
    return new Promise((resolve) => {
      const until = performance.now() + ms;
      let fewest = -1;
      plovika.onFrame = (rgb, w, h) => {
        if (w === ref.w && h === ref.h) {
          let differ = 0;
          for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
            if (rgb[i] !== ref.d[j] || rgb[i + 1] !== ref.d[j + 1] || rgb[i + 2] !== ref.d[j + 2]) ++differ;
          }
          if (fewest < 0 || differ < fewest) fewest = differ;
          if (differ === 0) {
            plovika.onFrame = null;
            resolve({matched: true, frame: plovika.stats.frames});
            return;
          }
        }
        if (performance.now() > until) {
          plovika.onFrame = null;
          resolve({matched: false, fewest: fewest});
        }
      };
    });
  },
};
"""


def headless_frames(native, keys, tail, frames, out):
    if not frames:
        return {}
    env = dict(os.environ, PLOVIKA_HOST="headless", PLOVIKA_KEYS=keys, PLOVIKA_VIDEO="",
               PLOVIKA_OUT=out, PLOVIKA_SHOTS=",".join(str(f) for _, f in frames))
    env.pop("DISPLAY", None)
    subprocess.run([os.path.join(native, "PLOVIKA.EXE")] + tail, cwd=native, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    names = {}
    for name, frame in frames:
        path = os.path.join(out, "frame-%06d.png" % frame)
        if not os.path.exists(path):
            raise SystemExit("the headless host wrote no frame %d" % frame)
        os.rename(path, os.path.join(out, name + ".png"))
        names[name] = "/ref/%s.png" % name
    return names


class Handler(http.server.SimpleHTTPRequestHandler):
    """Serves the page, and the headless host's frames under /ref/."""

    def __init__(self, *args, page=None, refs=None, **kwargs):
        self.page, self.refs = page, refs
        super().__init__(*args, directory=page, **kwargs)

    def translate_path(self, path):
        path = urllib.parse.urlsplit(path).path
        if path.startswith("/ref/"):
            return os.path.join(self.refs, os.path.basename(path))
        return super().translate_path(path)

    def log_message(self, *args):
        pass


def serve(page, refs):
    handler = functools.partial(Handler, page=page, refs=refs)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Check:
    def __init__(self):
        self.failures = []

    def expect(self, ok, what):
        print(("ok      " if ok else "FAILED  ") + what)
        if not ok:
            self.failures.append(what)


def busy_share(browser, seconds):
    """The share of real time the page's main thread spent on tasks."""
    def task_seconds():
        metrics = browser.call("Performance.getMetrics")["metrics"]
        return next(m["value"] for m in metrics if m["name"] == "TaskDuration")
    browser.call("Performance.enable")
    start_task, start = task_seconds(), time.monotonic()
    time.sleep(seconds)
    return (task_seconds() - start_task) / (time.monotonic() - start)


def card_sounds(browser, base, card, check):
    keys = CASES["cards"][0]
    browser.open(base + "/?" + urllib.parse.urlencode({"keys": keys, "card": card}))
    ended = browser.wait_for("window.plovika && plovika.stats.ended && plovika.stats", 60)
    if card == "none":  # the silence counter must see silence, too
        check.expect(ended and ended["status"] == 0 and ended["loud"] == 0,
                     "with card=none the intro runs silent and ends: %s" % ended)
        return
    check.expect(ended and ended["status"] == 0 and ended["loud"] > 1000,
                 "with card=%s the intro plays sound that is not silent and ends: %s" % (card, ended))


def run_case(browser, base, case, refs, shots, check):
    if case == "cards":
        for card in ("gus+sbpro", "gus", "sbpro", "sb", "none"):
            card_sounds(browser, base, card, check)
        check.expect(not browser.errors, "no console errors: %s" % browser.errors)
        return
    keys, tail, frames = CASES[case]
    query = {"keys": keys, "time": FIXED_TIME} if keys else {"autostart": "1", "time": FIXED_TIME}
    if tail:
        query["setup"] = "1"
    if case == "refused":
        query["card"] = "adlib"
    browser.open(base + "/?" + urllib.parse.urlencode(query))
    browser.viewport(1280, 800)
    check.expect(browser.wait_for("window.plovika && window.Module && true", 20) is not None,
                 "the page loads")
    browser.evaluate(MATCH_SCRIPT)
    for name, frame in frames:
        result = browser.evaluate("plovikaTest.match(%r, %d)" % (refs[name], 40000))
        check.expect(result and result.get("matched"),
                     "the canvas shows the headless host's frame %d (%s): %s" % (frame, name, result))
        if shots:
            browser.screenshot(os.path.join(shots, "web-%s.png" % name))
    if case == "setup":
        hint = browser.evaluate("plovika.stats.hint")
        check.expect(hint == "Set-up form: Esc cancels it.", "the form's hint: %r" % hint)
        browser.key("Escape", 27)
        ended = browser.wait_for("plovika.stats.ended && plovika.stats", 20)
        check.expect(ended and ended["status"] == 1,
                     "Esc pressed on the page leaves the form with status 1, as on DOS: %s" % ended)
        check.expect(ended and ended["hint"] == "The set-up form was cancelled.",
                     "and the hint says so: %r" % (ended and ended["hint"]))
    if case == "intro":
        share = busy_share(browser, 2)
        loud = browser.evaluate("plovika.stats.loud")
        check.expect(loud > 1000, "the audio worklet played sound that is not silent (%d samples)" % loud)
        stats = browser.evaluate("plovika.stats")
        span = (stats["lastFrameAt"] - stats["firstFrameAt"]) / 1000
        fps = (stats["frames"] - 1) / span if span > 0 else 0
        # Shown, not checked: how well the page keeps time depends on how busy the machine is.
        print("        %d frames in %.1f s of real time: %.2f per second; main thread busy %.0f%%"
              % (stats["frames"], span, fps, share * 100))
    if case == "refused":
        refused = browser.wait_for("plovika.stats.refused", 20)
        sentence = ('The card "adlib" is not one this page knows: it takes gus+sbpro, gus, '
                    'sbpro, sb or none.')
        shown = browser.evaluate("document.body.innerText")
        check.expect(refused == sentence and sentence in shown,
                     "a bad card is refused in a plain sentence on the page: %s" % refused)
        check.expect(browser.evaluate("plovika.stats.frames") == 0, "nothing runs")
        return
    if case == "intro":
        ended = browser.wait_for("plovika.stats.ended && plovika.stats", 60)
        check.expect(ended and ended["status"] == 0, "Esc ends the intro with status 0: %s" % ended)
        check.expect(browser.evaluate("!document.getElementById('again').hidden"),
                     "the \"run again\" control is shown")
        size = browser.evaluate("plovika.lastSize")
        check.expect(size == [720, 400], "the end screen stays in 80 x 25 text (%s)" % size)
        if shots:
            browser.screenshot(os.path.join(shots, "web-end.png"))
        # A second run on a fresh machine in the same page shows the same title again.
        browser.evaluate("document.getElementById('again').click()")
        result = browser.evaluate("plovikaTest.match(%r, %d)" % (refs["title"], 40000))
        check.expect(result and result.get("matched"), "\"run again\" shows the title again: %s" % result)
    check.expect(not browser.errors, "no console errors: %s" % browser.errors)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--native", required=True)
    parser.add_argument("--shots")
    parser.add_argument("case", choices=sorted(CASES) + list(PLAYER_CASES))
    args = parser.parse_args()
    args.native = os.path.abspath(args.native)
    chromium = find_chromium()
    if not chromium:
        print("SKIPPED: no chromium on this machine (apt-get install chromium)")
        return SKIP
    if not os.path.exists(os.path.join(args.page, "plovika.wasm")):
        print("SKIPPED: no web build in %s (./web --build-only makes one)" % args.page)
        return SKIP
    keys, tail, frames = CASES.get(args.case, ("", [], []))
    with tempfile.TemporaryDirectory(prefix="plovika-refs-") as refs_dir:
        refs = headless_frames(args.native, keys, tail, frames, refs_dir)
        server = serve(os.path.abspath(args.page), refs_dir)
        browser = Browser(chromium)
        check = Check()
        base = "http://127.0.0.1:%d" % server.server_address[1]
        try:
            if args.case in PLAYER_CASES:
                run_player_case(browser, base, args.case, refs_dir, args.native, check,
                                shots=args.shots)
            elif args.case in PAGE_CASES:
                run_intro_page_case(browser, base, args.case, args.page, args.shots, check,
                                    MATCH_SCRIPT)
            else:
                run_case(browser, base, args.case, refs, args.shots, check)
        finally:
            browser.close()
            server.shutdown()
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
