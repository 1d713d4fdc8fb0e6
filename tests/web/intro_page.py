"""The intro's page as people use it, at a desktop's size (1280 x 800, mouse and keyboard) and a
phone's (390 x 844, touch): the poster shows the title's own pixels before the start, a click
or a tap starts the run and another leaves the title, the hint says what the moment takes,
the fullscreen button asks for full screen, Esc (on the phone the on-screen one) reaches the end
screen; and opened as a file the page says that it needs a web server. Run by page_check.py
(the cases desktop, phone and file)."""
import os
import time

CASES = ("desktop", "phone", "file")
SIZES = {"desktop": (1280, 800, False), "phone": (390, 844, True)}
HINTS = {  # the hint in each scene, with a mouse and keyboard, and on a touch screen
    "poster": ("Click, tap or press a key to start.", "Tap to start."),
    "title": ("Any key or a click leaves the title.", "A tap leaves the title."),
    "running": ("Esc ends the intro.", "Esc (below) ends the intro."),
    "end": ("The intro has ended.", "The intro has ended."),
}

# The poster's picture against the headless host's title, pixel by pixel (with the page
# check's loader of pictures), and how it is shown.
POSTER_PIXELS = r"""
(async () => {
  const [a, b] = [await plovikaTest.load('title.png'), await plovikaTest.load('/ref/title.png')];
  let differ = a.w === b.w && a.h === b.h ? 0 : -1;
  for (let i = 0; differ >= 0 && i < a.d.length; ++i) if (a.d[i] !== b.d[i]) ++differ;
  const r = document.getElementById('poster-picture').getBoundingClientRect();
  return {differ: differ, shown: !document.getElementById('poster').hidden && r.width > 0,
          aspect: r.width / r.height};
})()
"""

# Where the hint stands: within the page's width, on one line.
HINT_BOX = r"""
(() => {
  const s = document.getElementById('status');
  const r = s.getBoundingClientRect();
  const line = parseFloat(getComputedStyle(s).lineHeight);
  return {left: r.left, right: r.right, width: innerWidth, lines: Math.round(r.height / line),
          cut: s.scrollWidth > s.clientWidth};
})()
"""


def scene_is(browser, scene, timeout):
    return browser.wait_for("plovika.stats.scene === %r" % scene, timeout) is not None


def expect_hint(browser, scene, touch, check):
    hint = browser.evaluate("plovika.stats.hint")
    shown = browser.evaluate("document.getElementById('status').textContent")
    want = HINTS[scene][1 if touch else 0]
    check.expect(hint == want and shown == want,
                 "the hint in the %s scene says %r (%r)" % (scene, want, shown))
    box = browser.evaluate(HINT_BOX)
    check.expect(box["left"] >= 0 and box["right"] <= box["width"] and box["lines"] == 1 and
                 not box["cut"], "the hint stands whole on one line within the page: %s" % box)


def use_page(browser, base, case, shots, check, test_script):
    width, height, touch = SIZES[case]
    # The page's other scenes at the desktop's size are the intro case's screenshots.
    def screenshot(name):
        if shots and (touch or name == "poster"):
            browser.screenshot(os.path.join(shots, ("web-phone-" if touch else "web-") + name +
                                            ".png"))
    browser.viewport(width, height, touch)
    browser.call("Page.navigate", {"url": base + "/?time=12:00:00"})
    check.expect(browser.wait_for("window.plovika && window.Module && true", 20) is not None,
                 "the page loads")
    browser.evaluate(test_script)
    poster = browser.evaluate(POSTER_PIXELS)
    check.expect(poster["differ"] == 0 and poster["shown"],
                 "before the start the poster shows the headless host's title: %s" % poster)
    check.expect(abs(poster["aspect"] - 4 / 3) < 0.01, "the poster is 4:3: %s" % poster)
    expect_hint(browser, "poster", touch, check)
    screenshot("poster")
    act = browser.tap if touch else browser.click
    act(*browser.centre("#poster-picture"))
    check.expect(scene_is(browser, "title", 20), "a %s on the poster starts the run"
                 % ("tap" if touch else "click"))
    expect_hint(browser, "title", touch, check)
    # On the phone the tap comes while the title fades in, and waits for it to be up.
    if not touch:
        check.expect(browser.wait_for("plovika.stats.titleUp", 20), "the title comes up")
    act(*browser.centre("#screen"))
    check.expect(scene_is(browser, "running", 20), "a %s on the title leaves it: %s"
                 % ("tap" if touch else "click", browser.evaluate("plovika.stats")))
    expect_hint(browser, "running", touch, check)
    if not touch:
        browser.click(*browser.centre("#fullscreen"))
        asked = browser.wait_for("document.fullscreenElement !== null", 5)
        check.expect(asked, "the fullscreen button puts the page in full screen")
        browser.click(*browser.centre("#fullscreen"))
        check.expect(browser.wait_for("document.fullscreenElement === null", 5),
                     "and a second press takes it out")
    # Esc during the title's fade and the logo drop is not seen (as on DOS): wait for the fire
    # and the scroll text, some 500 frames on.
    frames = browser.evaluate("plovika.stats.frames")
    browser.wait_for("plovika.stats.frames > %d" % (frames + 500), 60)
    screenshot("scroller")
    if touch:
        browser.tap(*browser.centre("#key-esc"), hold=0.2)
    else:
        browser.key("Escape", 27)
    ended = browser.wait_for("plovika.stats.ended && plovika.stats", 30)
    check.expect(ended and ended["status"] == 0 and browser.evaluate("plovika.lastSize") ==
                 [720, 400], "%s reaches the end screen: %s"
                 % ("the on-screen Esc" if touch else "Esc", ended))
    expect_hint(browser, "end", touch, check)
    screenshot("end")
    if touch:
        return
    # Another card is another machine: the page comes again at that address and starts anew.
    browser.evaluate("(() => { const c = document.getElementById('card'); c.value = 'sbpro';"
                     " c.dispatchEvent(new Event('change')); })()")
    time.sleep(1)
    anew = browser.wait_for("window.plovika && plovika.stats.running && "
                            "document.getElementById('card').value + location.search", 20)
    check.expect(anew == "sbpro?time=12%3A00%3A00&card=sbpro",
                 "a card chosen after the end runs the intro again on it: %s" % anew)


def run_intro_page_case(browser, base, case, page_dir, shots, check, test_script):
    """`test_script` defines the page check's helpers in the page (plovikaTest)."""
    browser.open("about:blank")
    if case == "file":
        url = "file://" + os.path.abspath(os.path.join(page_dir, "index.html"))
        browser.call("Page.navigate", {"url": url})
        said = browser.wait_for("window.plovika && plovika.stats.refused", 20)
        check.expect(said and said.startswith("This page runs only from a web server") and
                     said in browser.evaluate("document.body.innerText"),
                     "opened as a file, the page says it needs a web server: %s" % said)
    else:
        use_page(browser, base, case, shots, check, test_script)
    check.expect(not browser.errors, "no console errors: %s" % browser.errors)
