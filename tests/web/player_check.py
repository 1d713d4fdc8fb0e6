"""The module player's page in headless chromium: a module dropped on the page plays on each
card (sound that is not silent counted in the audio graph, none on no card), "save as WAV"
downloads the same WAV file that plovika-play renders on the command line, a file that is
not a module gets its reason on the page, and a song that fails inside the machine ends alone:
the page says why and plays the next. Its controls: pause holds the place, the position slider
seeks (the pattern view goes with it), the volume changes the level in the audio graph, files
dropped together play in order, the pattern view shows the row the trace has for the moment
heard, and the level meters move only for the channels that play. page_check.py runs these."""
import hashlib
import os
import shutil
import struct
import subprocess
import tempfile
import time

CARDS = ("gus", "sbpro", "sb", "none")
# Of the song's own clock, on each card: the samples are counted from the first to the second.
SETTLE_SECONDS = 0.5
PLAY_SECONDS = 3
WAV_CARDS = ("gus", "sbpro")
# Files that are not modules, and what the page says of them (after the file's name).
NOT_MODULES = [
    ("short.mod", b"M.K." * 10, "too short for a module (40 bytes)"),
    ("notes.txt", b"not a module, only words\n" * 80, "not a module it plays"),
]

# Drops the file at `url` on the page's drop box as a browser would after a drag.
DROP_SCRIPT = r"""
(async (url, name) => {
  const bytes = await (await fetch(url)).arrayBuffer();
  const files = new DataTransfer();
  files.items.add(new File([bytes], name));
  const box = document.getElementById('drop');
  for (const type of ['dragenter', 'dragover', 'drop']) {
    box.dispatchEvent(new DragEvent(type, {dataTransfer: files, bubbles: true, cancelable: true}));
  }
  return true;
})(%r, %r)
"""


def module_title(path):
    """The module's title as the player shows it: its first 20 bytes, up to a zero, printable."""
    with open(path, "rb") as f:
        raw = f.read(20).split(b"\0")[0]
    return "".join(chr(b) if 0x20 <= b < 0x7F else " " for b in raw).strip()


def native_wav(native, module, card, out):
    """The WAV file plovika-play renders on the command line."""
    path = os.path.join(out, "native-%s.wav" % card)
    play = os.path.join(native, "app", "plovika-play", "plovika-play")
    subprocess.run([play, module, "--card", card, "--wav", path], check=True,
                   stdout=subprocess.DEVNULL, timeout=300)
    return path


def wav_fields(data):
    """The header fields of a canonical 16-bit PCM WAV file, or None where it is not one."""
    if len(data) < 44 or data[0:4] != b"RIFF" or data[8:16] != b"WAVEfmt " or data[36:40] != b"data":
        return None
    riff, = struct.unpack_from("<I", data, 4)
    fmt, channels, rate, byte_rate, align, bits = struct.unpack_from("<HHIIHH", data, 20)
    size, = struct.unpack_from("<I", data, 40)
    return {"riff": riff, "format": fmt, "channels": channels, "rate": rate,
            "byte_rate": byte_rate, "align": align, "bits": bits, "data": size}


# Counts the longest time the page's main thread went without running its timers: a render that
# kept the browser waiting until it was done would show as one gap as long as the render.
HEARTBEAT_SCRIPT = r"""
window.beat = {last: performance.now(), worst: 0, start: performance.now(), end: 0};
window.beat.timer = setInterval(() => {
  const now = performance.now();
  beat.worst = Math.max(beat.worst, now - beat.last);
  beat.last = now;
  if (plovika.stats.saved && !beat.end) {
    beat.end = now;
    clearInterval(beat.timer);
  }
}, 10);
"""


def open_player(browser, base, check):
    browser.open(base + "/play.html")
    check.expect(browser.wait_for("window.plovika && window.Module && Module.calledRun", 20),
                 "the player's page loads")


def drop(browser, url, name):
    browser.evaluate(DROP_SCRIPT % (url, name))


def set_card(browser, card):
    browser.evaluate("document.getElementById('card').value = %r" % card)


def start_run(browser, url, name):
    """Drops the module and waits for the player to take it; returns the run's number."""
    runs = browser.evaluate("plovika.stats.runs")
    drop(browser, url, name)
    return browser.wait_for("plovika.stats.runs > %d && plovika.stats.runs" % runs, 20)


def played_for(browser, run, seconds):
    """Waits until run `run` has played `seconds` of the song; returns where it is then."""
    return browser.wait_for("plovika.stats.runs === %d && plovika.stats.place && "
                            "plovika.stats.place.seconds >= %g && plovika.stats.place" %
                            (run, seconds), 30)


def play_dropped(browser, name):
    """Drops the module and lets it play; returns where it got to (None when it did not), the
    samples not silent from SETTLE_SECONDS to PLAY_SECONDS, and the page's figures."""
    run = start_run(browser, "/ref/" + name, name)
    settled = played_for(browser, run, SETTLE_SECONDS) if run else None
    before = browser.evaluate("plovika.stats.loud")
    place = played_for(browser, run, PLAY_SECONDS) if settled else None
    stats = browser.evaluate("plovika.stats")
    return place, stats["loud"] - before, stats


def plays_on_each_card(browser, base, module, check):
    open_player(browser, base, check)
    title = module_title(module)
    name = os.path.basename(module)
    for card in CARDS:
        set_card(browser, card)
        # A drop while another card plays stops that play; what it left queued is not heard.
        place, loud, stats = play_dropped(browser, name)
        heard = loud == 0 if card == "none" else loud > 1000
        check.expect(place and heard and stats["title"] == title and not stats["message"],
                     "a module dropped on the page plays on card %s (%r): %d samples not silent "
                     "from %.1f s to %s" % (card, stats["title"], loud, SETTLE_SECONDS, place))
    shown = browser.evaluate("document.getElementById('place').textContent")
    check.expect(shown.startswith("position 1 of "), "the page shows the position: %r" % shown)


def saves_wav(browser, base, module, native, check):
    downloads = tempfile.mkdtemp(prefix="plovika-downloads-")
    try:
        open_player(browser, base, check)
        browser.call("Browser.setDownloadBehavior", {"behavior": "allow",
                                                     "downloadPath": downloads}, session=False)
        name = os.path.basename(module)
        wav_name = os.path.splitext(name)[0] + ".wav"
        for card in WAV_CARDS:
            set_card(browser, card)
            start_run(browser, "/ref/" + name, name)
            browser.evaluate(HEARTBEAT_SCRIPT)
            browser.evaluate("document.getElementById('save').click()")
            saved = browser.wait_for("!plovika.stats.running && plovika.stats.saved", 120)
            beat = browser.evaluate("beat")
            render_ms = beat["end"] - beat["start"]
            check.expect(saved and beat["worst"] < max(100, render_ms / 3),
                         "the page went on while it rendered: %.0f ms at the most without its "
                         "timers, in %.0f ms" % (beat["worst"], render_ms))
            path = os.path.join(downloads, wav_name)
            data = wait_for_file(path, saved["size"] if saved else 0, 60)
            expected = open(native_wav(native, module, card, downloads), "rb").read()
            fields = wav_fields(data)
            check.expect(fields and fields["data"] == len(data) - 44 and
                         fields["riff"] == len(data) - 8 and fields["channels"] == 2 and
                         fields["bits"] == 16,
                         "the WAV saved on card %s is a valid WAV file: %s" % (card, fields))
            check.expect(data == expected,
                         "it is the first pass as plovika-play renders it (%d bytes, %.1f s; "
                         "the command's: %d bytes, sha256 %s and %s)" %
                         (len(data), fields["data"] / fields["byte_rate"] if fields else 0,
                          len(expected), hashlib.sha256(data).hexdigest()[:12],
                          hashlib.sha256(expected).hexdigest()[:12]))
            os.remove(path)
    finally:
        shutil.rmtree(downloads, ignore_errors=True)


def wait_for_file(path, size, timeout):
    """The file's bytes once the browser has written all `size` of them (b"" after `timeout`)."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if size and os.path.exists(path) and os.path.getsize(path) == size:
            with open(path, "rb") as f:
                return f.read()
        time.sleep(0.1)
    return b""


def refuses_non_modules(browser, base, files, check):
    open_player(browser, base, check)
    document = browser.call("DOM.getDocument")["root"]["nodeId"]
    node = browser.call("DOM.querySelector", {"nodeId": document, "selector": "#file"})["nodeId"]
    for (name, _, reason), path in zip(NOT_MODULES, files):
        done = browser.evaluate("plovika.stats.done")
        # Chosen with the file button, as a listener would.
        browser.call("DOM.setFileInputFiles", {"files": [path], "nodeId": node})
        browser.wait_for("plovika.stats.done > %d" % done, 20)
        message = browser.evaluate("document.getElementById('message').textContent")
        check.expect(message == "%s: %s" % (name, reason) or
                     message.startswith("%s: %s" % (name, reason)),
                     "a file that is not a module gets its reason on the page: %r" % message)


def plays_after_a_fault(browser, base, module, check):
    """A song stopped by an internal error inside the machine (a fault the page's test asks for)
    ends only itself: the page says why, and the module dropped next plays."""
    open_player(browser, base, check)
    name = os.path.basename(module)
    set_card(browser, "gus")
    done = browser.evaluate("plovika.stats.done")
    browser.evaluate("plovika.faultNext = true")
    drop(browser, "/ref/" + name, name)
    browser.wait_for("plovika.stats.done > %d" % done, 30)
    message = browser.evaluate("plovika.stats.message")
    check.expect(message.startswith(name + ": internal error: "),
                 "a song that fails inside the machine says why on the page: %r" % message)
    place, loud, stats = play_dropped(browser, name)
    check.expect(place and loud > 1000 and not stats["message"],
                 "the module dropped after it plays: %d samples not silent from %.1f s to %s"
                 % (loud, SETTLE_SECONDS, place))


def run_player_case(browser, base, case, refs, native, check, shots=None):
    module = os.path.join(refs, "plovika.mod")
    shutil.copy(os.path.join(native, "assets", "plovika.mod"), module)
    if case == "player-controls":
        controls(browser, base, module, check)
    elif case == "player-list":
        playlist(browser, base, module, refs, check)
    elif case == "player-pattern":
        pattern_view(browser, base, module, native, shots, check)
    elif case == "player-meters":
        meters(browser, base, module, refs, check)
    elif case == "player-cards":
        plays_on_each_card(browser, base, module, check)
    elif case == "player-wav":
        saves_wav(browser, base, module, native, check)
    elif case == "player-fault":
        plays_after_a_fault(browser, base, module, check)
    else:
        files = []
        for name, data, _ in NOT_MODULES:
            files.append(os.path.join(refs, name))
            with open(files[-1], "wb") as f:
                f.write(data)
        refuses_non_modules(browser, base, files, check)
    check.expect(not browser.errors, "no console errors: %s" % browser.errors)


# --- the player's controls, playlist, pattern view and meters ---

def module_bytes(module):
    with open(module, "rb") as f:
        return bytearray(f.read())


def pattern_offset(data, pattern, row, channel, channels=4):
    return 1084 + pattern * 64 * 4 * channels + (row * channels + channel) * 4


def short_song(data, title):
    """The module cut to the first 16 rows of its first position (about 2 s), named `title`."""
    data = bytearray(data)
    data[0:20] = title.encode().ljust(20, b"\0")
    data[950] = 1
    at = pattern_offset(data, data[952], 15, 0)
    data[at + 2] = (data[at + 2] & 0xF0) | 0xD  # a pattern break: back to the start
    data[at + 3] = 0
    return data


def without_channel(data, channel):
    """The module with every cell of `channel` empty: that channel never plays."""
    data = bytearray(data)
    patterns = max(data[952:952 + 128]) + 1
    for p in range(patterns):
        for r in range(64):
            at = pattern_offset(data, p, r, channel)
            data[at:at + 4] = b"\0\0\0\0"
    return data


def write(refs, name, data):
    with open(os.path.join(refs, name), "wb") as f:
        f.write(data)
    return name


def view(browser):
    return browser.evaluate("({view: plovika.stats.view, heard: plovika.stats.heard, "
                            "place: plovika.stats.place, loud: plovika.stats.loud, "
                            "shown: document.getElementById('rows').dataset.order + ':' + "
                            "document.getElementById('rows').dataset.row})")


def start_playing(browser, name, seconds=1.5):
    run = start_run(browser, "/ref/" + name, name)
    return run and played_for(browser, run, seconds)


def by_name(browser, role, name):
    """Whether the page has an element of `role` with the accessible name `name`."""
    tree = browser.call("Accessibility.getFullAXTree")["nodes"]
    return any(n.get("role", {}).get("value") == role and
               n.get("name", {}).get("value") == name for n in tree)


def controls(browser, base, module, check):
    open_player(browser, base, check)
    for role, name in (("button", "Pause"), ("slider", "Position"), ("slider", "Volume"),
                       ("list", "Playlist"), ("region", "Pattern")):
        check.expect(by_name(browser, role, name), "the page has a %s named %r" % (role, name))
    name = os.path.basename(module)
    set_card(browser, "gus")
    check.expect(start_playing(browser, name), "the module plays")
    browser.evaluate("document.getElementById('pause').click()")
    time.sleep(0.5)
    held = view(browser)
    time.sleep(1.5)
    later = view(browser)
    check.expect(held["view"] == later["view"] and held["place"] == later["place"] and
                 later["loud"] - held["loud"] < 2000,
                 "pause holds the position: %s, then %s" % (held, later))
    browser.evaluate("document.getElementById('pause').click()")
    time.sleep(1)
    check.expect(view(browser)["place"]["seconds"] > later["place"]["seconds"],
                 "play goes on after the pause")

    # The slider dragged to the start of the sixth position in the first pass.
    starts = browser.wait_for("document.getElementById('position').max > 0 && "
                              "plovika.stats.passStarts", 10)
    target = starts[5]
    browser.evaluate("(() => { const p = document.getElementById('position'); p.value = %g; "
                     "p.dispatchEvent(new Event('input')); "
                     "p.dispatchEvent(new Event('change')); })()" % (target["ms"] / 1000 + 0.05))
    moved = browser.wait_for("plovika.stats.view && plovika.stats.view.order === %d && "
                             "plovika.stats.view" % target["order"], 5)
    shown = view(browser)["shown"]
    check.expect(moved and shown.startswith("%d:" % target["order"]),
                 "the slider seeks to position %d, and the pattern view goes with it: %s, %s" %
                 (target["order"] + 1, moved, shown))

    levels = {}
    for percent in (100, 20):
        browser.evaluate("(() => { const v = document.getElementById('volume'); v.value = %d; "
                         "v.dispatchEvent(new Event('input')); })()" % percent)
        time.sleep(0.3)
        samples = []
        for _ in range(20):
            samples.append(browser.evaluate("plovika.level()"))
            time.sleep(0.05)
        levels[percent] = sum(samples) / len(samples)
    ratio = levels[20] / levels[100] if levels[100] else 0
    check.expect(levels[100] > 0.01 and 0.1 < ratio < 0.35,
                 "volume 20%% gives about a fifth of the level at 100%% in the audio graph: "
                 "%.4f and %.4f" % (levels[100], levels[20]))

    # The keys, typed into the page as a listener would (the focus on the page, not a control).
    browser.evaluate("document.activeElement.blur()")
    type_key(browser, " ", "Space", 32)
    paused = browser.evaluate("plovika.stats.paused")
    type_key(browser, " ", "Space", 32)
    order = browser.evaluate("plovika.stats.view.order")
    type_key(browser, "ArrowRight", "ArrowRight", 39)
    on = browser.wait_for("plovika.stats.view.order === %d" % (order + 1), 5)
    check.expect(paused and not browser.evaluate("plovika.stats.paused") and on,
                 "space pauses and plays on, the right arrow goes a position on (from %d)" %
                 (order + 1))


    # A song longer than the page follows: its first pass is shown up to 10 minutes.
    name = write(os.path.dirname(module), "long.mod", long_song(module_bytes(module)))
    start_playing(browser, name, 0.5)
    total = browser.wait_for("document.getElementById('position').max > 0 && "
                             "[document.getElementById('position').max, "
                             "document.getElementById('total').textContent]", 20)
    check.expect(total and 600 <= float(total[0]) < 601 and total[1] == "10:00+",
                 "a pass longer than 10 minutes is shown up to there: %s" % total)


def long_song(data):
    """The module's positions over and over, 128 of them, without its position jumps: about
    16 minutes in one pass."""
    data = bytearray(data)
    length = data[950]
    data[952:952 + 128] = bytes(data[952 + i % length] for i in range(128))
    data[950] = 128
    for at in range(1084, 1084 + (max(data[952:1080]) + 1) * 1024, 4):
        if data[at + 2] & 0x0F == 0xB:
            data[at + 2] &= 0xF0
            data[at + 3] = 0
    return data


def type_key(browser, key, code, key_code):
    for kind in ("keyDown", "keyUp"):
        browser.call("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": code,
                                                "windowsVirtualKeyCode": key_code})
    time.sleep(0.2)


def playlist(browser, base, module, refs, check):
    open_player(browser, base, check)
    data = module_bytes(module)
    titles = ["first song", "second song", "third song"]
    names = [write(refs, "%d.mod" % i, short_song(data, t)) for i, t in enumerate(titles)]
    browser.evaluate(r"""
(async (names) => {
  const files = new DataTransfer();
  for (const name of names) {
    const bytes = await (await fetch('/ref/' + name)).arrayBuffer();
    files.items.add(new File([bytes], name));
  }
  document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: files, bubbles: true,
                                                     cancelable: true}));
})(%r)""" % names)
    heard = []
    end = time.monotonic() + 30
    while time.monotonic() < end and len(heard) < 3:
        s = browser.evaluate("plovika.stats")
        if s["running"] and s["title"] and (not heard or heard[-1] != s["title"]):
            heard.append(s["title"])
        time.sleep(0.1)
    time.sleep(0.5)
    entries = browser.evaluate("document.getElementById('playlist').children.length")
    check.expect(heard == titles and entries == 3,
                 "three dropped files play in order: %s, %d on the playlist" % (heard, entries))


def trace_row(native, module, card, seconds):
    """The order and row of the last tick `plovika-play --trace` plays within `seconds`."""
    play = os.path.join(native, "app", "plovika-play", "plovika-play")
    out = subprocess.run([play, module, "--card", card, "--trace", "--seconds", "%.3f" % seconds],
                         check=True, capture_output=True, text=True, timeout=60).stdout
    fields = out.strip().splitlines()[-1].split("\t")
    return int(fields[1]), int(fields[2])


def pattern_view(browser, base, module, native, shots, check):
    open_player(browser, base, check)
    name = os.path.basename(module)
    # The hardware-voice card plays a note as it is told; the Sound Blaster's ring holds some.
    for card in ("sbpro", "gus"):
        set_card(browser, card)
        check.expect(start_playing(browser, name, 1), "the module plays on card %s" % card)
        for moment in range(3):
            time.sleep(1.3)
            v = view(browser)
            order, row = trace_row(native, module, card, v["heard"])
            shown = v["view"]
            apart = abs((shown["order"] * 64 + shown["row"]) - (order * 64 + row))
            check.expect(apart <= 1, "on card %s at %.2f s heard the pattern view shows "
                         "position %d row %d, the trace %d row %d" %
                         (card, v["heard"], shown["order"] + 1, shown["row"], order + 1, row))
    if shots:
        for width, height, file in ((1280, 800, "web-player.png"), (390, 844, "web-player-phone.png")):
            browser.call("Emulation.setDeviceMetricsOverride",
                         {"width": width, "height": height, "deviceScaleFactor": 1,
                          "mobile": width < 600})
            time.sleep(0.5)
            browser.screenshot(os.path.join(shots, file))


def meters(browser, base, module, refs, check):
    open_player(browser, base, check)
    # The third channel emptied; from the fifth position on the other three all play.
    name = write(refs, "three.mod", without_channel(module_bytes(module), 2))
    set_card(browser, "gus")
    check.expect(start_playing(browser, name, 0.5), "the module plays")
    browser.wait_for("plovika.stats.passStarts", 10)
    browser.evaluate("(() => { const p = document.getElementById('position'); "
                     "p.value = plovika.stats.passStarts[4].ms / 1000 + 0.05; "
                     "p.dispatchEvent(new Event('change')); })()")
    browser.wait_for("plovika.stats.view && plovika.stats.view.order === 4", 5)
    seen = [set() for _ in range(4)]
    widths = set()
    for _ in range(40):
        for k, level in enumerate(browser.evaluate("plovika.stats.levels")[:4]):
            seen[k].add(level)
        widths.add(browser.evaluate("document.querySelectorAll('.meter div')[2].style.width"))
        time.sleep(0.075)
    playing = (seen[0], seen[1], seen[3])
    check.expect(all(len(s) >= 3 and max(s) > 0 for s in playing) and seen[2] == {0} and
                 widths <= {"0%", ""},
                 "the meters move for the three channels that play and stay down for the "
                 "third: %s, its bar %s" % ([sorted(s)[:8] for s in seen], widths))
