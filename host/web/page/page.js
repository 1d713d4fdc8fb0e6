// The page around the emulated PC: a poster of the title picture until the start (a click, a
// tap or a key, which browsers want before they play sound; or at once from the address), the
// run's frames drawn at 4:3 with whole-number scaling, the keys passed on (a click or a tap on
// the title and the on-screen keys of a touch screen, too), the sound through an audio worklet
// (sound.js) with a volume, the card and the set-up switch as controls that rewrite the address,
// a hint true to what the intro is showing, and a few figures (window.plovika.stats) that the
// browser tests read.
(function () {
  'use strict';
  const kBoxW = 320, kBoxH = 240;  // the 4:3 box is a whole multiple of this where it fits
  const kGraphicsWidth = 320;      // frames of the 320 x 200 mode; text frames are wider
  const kCards = ['gus+sbpro', 'gus', 'sbpro', 'sb', 'none'];
  const params = new URLSearchParams(location.search);
  const $ = (id) => document.getElementById(id);
  const stage = $('stage'), screen = $('screen'), poster = $('poster');
  const status = $('status'), prompt = $('prompt'), again = $('again');
  const touch = navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches;

  const source = document.createElement('canvas');  // the picture as the VGA gives it
  const sourceCtx = source.getContext('2d');
  const enlarged = document.createElement('canvas');  // whole-number enlargement of it
  const enlargedCtx = enlarged.getContext('2d');
  const screenCtx = screen.getContext('2d');
  let image = null;

  // scene: what the intro shows, as its frames tell: 'poster' before the start, 'boot' (the
  // start-up text), 'setup' (the set-up form), 'title', 'running', 'end' (text mode again).
  const stats = {frames: 0, firstFrameAt: 0, lastFrameAt: 0, played: 0, loud: 0,
                 running: false, ended: false, status: null, refused: null, scene: 'poster',
                 hint: '', titleUp: false, fullscreenAsked: 0};
  const keys = [];
  let startAsked = false;
  const sound = window.plovikaSound(stats);

  // --- what the intro shows, and the hint that goes with it ---

  // The title waits, unchanging, for its key once it has faded in; it changes again when the
  // key has been seen (the flash to white). A click that came during the fade waits till then.
  const title = {previous: null, up: false, clickWaiting: false};

  function sameAndLit(a, b) {
    if (!a || a.length !== b.length) return false;
    let lit = false;
    for (let i = 0; i < b.length; ++i) {
      if (a[i] !== b[i]) return false;
      if (b[i]) lit = true;
    }
    return lit;
  }

  function follow(rgb, w) {
    const graphics = w === kGraphicsWidth;
    const scene = stats.scene;
    if (graphics && (scene === 'boot' || scene === 'setup')) {
      title.previous = Uint8Array.from(rgb);
      title.up = stats.titleUp = false;
      show('title');
    } else if (graphics && scene === 'title') {
      if (sameAndLit(title.previous, rgb)) {
        if (!title.up && title.clickWaiting) tapKey('Space');
        title.up = stats.titleUp = true;
        title.clickWaiting = false;
      } else if (title.up) {
        show('running');
      }
      title.previous.set(rgb);
    } else if (!graphics && (scene === 'title' || scene === 'running')) {
      show('end');
    }
  }

  const kHints = {
    poster: ['Click, tap or press a key to start.', 'Tap to start.'],
    boot: ['The PC starts up.', 'The PC starts up.'],
    setup: ['Set-up form: Esc cancels it.', 'Set-up form: Esc cancels it.'],
    title: ['Any key or a click leaves the title.', 'A tap leaves the title.'],
    running: ['Esc ends the intro.', 'Esc (below) ends the intro.'],
    end: ['The intro has ended.', 'The intro has ended.'],
  };

  function say(text, problem) {
    stats.hint = text;
    status.textContent = text;
    status.classList.toggle('problem', !!problem);
  }

  function show(scene) {
    stats.scene = scene;
    say(kHints[scene][touch ? 1 : 0]);
  }

  // Something that keeps the intro from running, said on the poster and in the bar.
  function problem(sentence) {
    stats.refused = sentence;
    stats.running = false;
    prompt.textContent = sentence;
    prompt.classList.add('problem');
    poster.hidden = false;
    say(sentence, true);
  }

  // --- picture ---

  // On a screen of fine pixels (a phone's) the picture fills its room: the step down from
  // whole multiples blends too little to be seen there.
  function box(w, h) {
    const whole = Math.min(Math.floor(w / kBoxW), Math.floor(h / kBoxH));
    const fine = (window.devicePixelRatio || 1) >= 2;
    if (whole >= 1 && !fine) return {w: whole * kBoxW, h: whole * kBoxH};
    const scale = Math.min(w / kBoxW, h / kBoxH);
    return {w: Math.max(1, Math.floor(kBoxW * scale)), h: Math.max(1, Math.floor(kBoxH * scale))};
  }

  // The poster's picture at the size the canvas will have, in the room its text leaves.
  function layoutPoster() {
    if (poster.hidden) return;
    const ratio = window.devicePixelRatio || 1;
    const img = $('poster-picture');
    const gap = parseFloat(getComputedStyle(poster).rowGap) || 0;
    let text = 0;
    for (const c of poster.children) if (c !== img) text += c.offsetHeight + gap;
    const b = box(stage.clientWidth * ratio, Math.max(1, stage.clientHeight - text) * ratio);
    img.style.width = b.w / ratio + 'px';
    img.style.height = b.h / ratio + 'px';
  }

  let fitted = null;  // {w, h, ratio}: the canvas's size in device pixels, and their size

  // The canvas's size for the stage's room, at whole multiples where they fit.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const b = box(stage.clientWidth * ratio, stage.clientHeight * ratio);
    if (screen.width !== b.w || screen.height !== b.h) {
      screen.width = b.w;
      screen.height = b.h;
    }
    screen.style.width = b.w / ratio + 'px';
    screen.style.height = b.h / ratio + 'px';
    fitted = {w: b.w, h: b.h, ratio: ratio};
  }

  // The picture onto the canvas. Its size changes with the stage (present() on a resize) or
  // with the pixels' size (a window moved to another screen), which this checks.
  function paint() {
    if (!fitted || fitted.ratio !== (window.devicePixelRatio || 1)) fit();
    const b = fitted;
    // Sharp pixels first, then a smooth step down to the box: every emulated pixel gets the
    // same size and only its edges are blended.
    const ew = source.width * Math.max(1, Math.ceil(b.w / source.width));
    const eh = source.height * Math.max(1, Math.ceil(b.h / source.height));
    if (enlarged.width !== ew || enlarged.height !== eh) {
      enlarged.width = ew;
      enlarged.height = eh;
    }
    enlargedCtx.imageSmoothingEnabled = false;
    enlargedCtx.drawImage(source, 0, 0, ew, eh);
    screenCtx.imageSmoothingEnabled = true;
    screenCtx.imageSmoothingQuality = 'high';
    screenCtx.drawImage(enlarged, 0, 0, b.w, b.h);
  }

  function present() {
    layoutPoster();
    if (!image) return;
    fit();
    paint();
  }

  // An opaque pixel as one word of the canvas's RGBA bytes, in this machine's byte order: a
  // word per pixel is quicker than four bytes.
  const littleEndian = new Uint8Array(Uint32Array.of(1).buffer)[0] === 1;
  // Unsigned, as the words read back.
  const pixel = littleEndian ? (r, g, b) => (0xff000000 | b << 16 | g << 8 | r) >>> 0
                             : (r, g, b) => (r << 24 | g << 16 | b << 8 | 0xff) >>> 0;
  let words = null;  // image's bytes, a word per pixel
  // A canvas the browser took back and gave again is blank: the next frame is drawn in full.
  let blanked = false;
  for (const c of [source, screen]) {
    c.addEventListener('contextrestored', () => { blanked = true; });
  }

  // Converts a frame into image; says whether it differs from the one image held.
  function convert(rgb) {
    let changed = false;
    for (let i = 0, j = 0; i < rgb.length; i += 3, ++j) {
      const p = pixel(rgb[i], rgb[i + 1], rgb[i + 2]);
      if (words[j] !== p) {
        words[j] = p;
        changed = true;
      }
    }
    return changed;
  }

  function draw(rgb, w, h) {
    if (!image || source.width !== w || source.height !== h) {
      source.width = w;
      source.height = h;
      image = sourceCtx.createImageData(w, h);
      words = new Uint32Array(image.data.buffer);
    }
    poster.hidden = true;
    // A frame like the last (the title waiting for its key, a text screen) leaves the canvas
    // as it is.
    if (convert(rgb) || blanked) {
      blanked = false;
      sourceCtx.putImageData(image, 0, 0);
      paint();
    }
    follow(rgb, w);
    window.plovika.lastSize = [w, h];
    if (window.plovika.onFrame) window.plovika.onFrame(rgb, w, h);
    const now = performance.now();
    if (!stats.frames) stats.firstFrameAt = now;
    stats.lastFrameAt = now;
    ++stats.frames;
  }

  // --- keys and the run ---

  function start() {
    if (stats.refused) return;
    sound.open();
    if (stats.running) return;
    stats.running = true;
    stats.ended = false;
    startAsked = true;
    again.hidden = true;
    show(params.get('setup') === '1' ? 'setup' : 'boot');
  }

  function fullscreen() {
    ++stats.fullscreenAsked;
    if (document.fullscreenElement) {
      document.exitFullscreen();
      return;
    }
    document.documentElement.requestFullscreen().then(() => {
      // Esc is the intro's key: held in full screen, the browser leaves it on a long press.
      if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(['Escape']);
    }).catch(() => {});
  }

  // A key pressed or released on the machine's keyboard, by its position's name.
  function key(code, down) {
    if (stats.running) keys.push({code: code, down: down});
  }

  function tapKey(code) {
    key(code, true);
    key(code, false);
  }

  function onKey(e, down) {
    if (e.code === 'F11') {
      if (down && !e.repeat) fullscreen();
      e.preventDefault();
      return;
    }
    if (!stats.running) {
      // Before the start the controls keep their keys.
      if (e.target.closest && e.target.closest('select, input, button, a')) return;
      if (down && !e.repeat && !e.ctrlKey && !e.metaKey && !e.altKey && !stats.ended) start();
      return;
    }
    key(e.code, down);
    // The browser keeps its own shortcuts (reload, close); every other key is the machine's.
    if (!e.ctrlKey && !e.metaKey) e.preventDefault();
  }

  function ended(code) {
    stats.running = false;
    stats.ended = true;
    stats.status = code;
    again.hidden = false;
    stats.scene = 'end';
    if (code === 1 && params.get('setup') === '1') say('The set-up form was cancelled.');
    else say(code === 0 ? kHints.end[0] : 'The intro ended with status ' + code + '.');
  }

  // The program's refusal names the setting as the program knows it; the page says which part
  // of its address that was, in words.
  const kParameterWords = {
    PLOVIKA_CARD: (v) => 'The card "' + v + '" is not one this page knows',
    PLOVIKA_KEYS: (v) => 'The key script "' + v + '" cannot be played',
    PLOVIKA_TIME: (v) => 'The time "' + v + '" is no time of day',
  };

  function refused(message) {
    const m = /^(PLOVIKA_\w+)="(.*?)": (.*)$/.exec(message);
    const words = m && kParameterWords[m[1]];
    if (!words) {
      problem('The address holds a setting the intro cannot take: ' + message);
      return;
    }
    problem(words(m[2]) + ': ' + m[3].replace(/^want /, 'it takes ') + '.');
  }

  // A press on the picture is a key while the title waits for one.
  let pointerKey = false;
  stage.addEventListener('pointerdown', () => {
    if (!stats.running || stats.scene !== 'title') return;
    if (!title.up) {
      title.clickWaiting = true;
      return;
    }
    key('Space', true);
    pointerKey = true;
  });
  const releasePointerKey = () => {
    if (pointerKey) key('Space', false);
    pointerKey = false;
  };
  stage.addEventListener('pointerup', releasePointerKey);
  stage.addEventListener('pointercancel', releasePointerKey);
  stage.addEventListener('click', () => { if (!stats.running && !stats.ended) start(); });

  // The on-screen keys of a touch screen: held as long as the finger is on them.
  function screenKey(button, code) {
    button.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      key(code, true);
    });
    for (const up of ['pointerup', 'pointercancel', 'pointerleave']) {
      button.addEventListener(up, () => key(code, false));
    }
    button.addEventListener('click', () => { if (!stats.running && !stats.ended) start(); });
  }
  screenKey($('key-any'), 'Space');
  screenKey($('key-esc'), 'Escape');
  $('keys').hidden = !touch;

  window.addEventListener('keydown', (e) => onKey(e, true));
  window.addEventListener('keyup', (e) => onKey(e, false));
  window.addEventListener('blur', () => {
    // Keys held while the page loses the keyboard would otherwise stay down.
    if (stats.running) keys.push({code: '', down: false, all: true});
  });
  $('fullscreen').addEventListener('click', fullscreen);
  again.addEventListener('click', start);
  window.addEventListener('resize', present);
  // The bar's hint and controls can take another line, and the stage less room, at any time.
  new ResizeObserver(() => present()).observe(stage);

  // --- volume ---

  const volume = $('volume'), mute = $('mute');
  function applyVolume() {
    const muted = mute.getAttribute('aria-pressed') === 'true';
    mute.textContent = muted ? 'Unmute' : 'Mute';
    sound.setVolume(muted ? 0 : Math.pow(volume.value / 100, 2));
    try {
      localStorage.setItem('plovika-volume', volume.value + (muted ? ' muted' : ''));
    } catch (e) {}
  }
  try {
    const kept = (localStorage.getItem('plovika-volume') || '').split(' ');
    if (kept[0]) volume.value = kept[0];
    mute.setAttribute('aria-pressed', String(kept[1] === 'muted'));
  } catch (e) {}
  volume.addEventListener('input', applyVolume);
  mute.addEventListener('click', () => {
    mute.setAttribute('aria-pressed', String(mute.getAttribute('aria-pressed') !== 'true'));
    applyVolume();
  });
  applyVolume();

  // --- the address: ?keys=, ?card=, ?setup=1, ?time=, ?autostart=1 ---

  // A card or the set-up switch is the machine's make-up, read as the program starts: a new
  // choice loads the page at its new address, and a run that had started starts again.
  const card = $('card'), setup = $('setup');
  card.value = kCards.includes(params.get('card')) ? params.get('card') : kCards[0];
  setup.checked = params.get('setup') === '1';
  function reload() {
    const next = new URLSearchParams(location.search);
    if (card.value === kCards[0]) next.delete('card');
    else next.set('card', card.value);
    if (setup.checked) next.set('setup', '1');
    else next.delete('setup');
    if (stats.running || stats.ended) sessionStorage.setItem('plovika-start', '1');
    location.search = next.toString();
  }
  card.addEventListener('change', reload);
  setup.addEventListener('change', reload);

  function environment() {
    const env = {};
    if (params.has('keys')) env.PLOVIKA_KEYS = params.get('keys');
    // A '+' in the address reads as a space.
    if (params.has('card')) env.PLOVIKA_CARD = params.get('card').replace(/ /g, '+');
    if (params.has('time')) env.PLOVIKA_TIME = params.get('time');
    return env;
  }

  window.plovika = {stats: stats, onFrame: null};  // onFrame: a test's look at each frame
  window.Module = {
    page: {
      draw: draw,
      audioRate: sound.rate,
      audio: sound.queue,
      audioQueued: sound.queued,
      nextKey: () => keys.shift(),
      takeStart: () => { const asked = startAsked; startAsked = false; return asked; },
      takeStop: () => false,  // the intro ends only by its own Esc
      ended: ended,
      refused: refused,
    },
    arguments: params.get('setup') === '1' ? ['-s'] : [],
    preRun: [() => Object.assign(ENV, environment())],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  };

  show('poster');
  window.addEventListener('load', layoutPoster);
  layoutPoster();
  // A browser fetches the program only from a web server, never from a file.
  if (location.protocol === 'file:') {
    problem('This page runs only from a web server, not opened as a file: ' +
            'start ./web and open http://127.0.0.1:8070/.');
    return;
  }
  const program = document.createElement('script');
  program.src = 'plovika.js';
  document.body.appendChild(program);
  const startAgain = sessionStorage.getItem('plovika-start') === '1';
  sessionStorage.removeItem('plovika-start');
  if (startAgain || params.has('keys') || params.get('autostart') === '1') start();
})();
