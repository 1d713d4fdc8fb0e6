"""The module player's page in headless chromium: a module dropped on the page plays on each
card (sound that is not silent counted in the audio graph, none on no card), "save as WAV"
downloads the same WAV file that plovika-play renders on the command line, a file that is
not a module gets its reason on the page, and a song that fails inside the machine ends alone:
the page says why and plays the next. page_check.py runs these cases."""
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


def run_player_case(browser, base, case, refs, native, check):
    module = os.path.join(refs, "plovika.mod")
    shutil.copy(os.path.join(native, "assets", "plovika.mod"), module)
    if case == "player-cards":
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
