// The page around the emulated PC: starts the run on a gesture (or at once from the address),
// draws its frames at 4:3 with whole-number scaling, passes the keys, plays its sound through
// an audio worklet (sound.js), and keeps a few figures (window.plovika.stats) that the browser
// tests read.
(function () {
  'use strict';
  const kBoxW = 320, kBoxH = 240;  // the 4:3 box is a whole multiple of this where it fits
  const params = new URLSearchParams(location.search);
  const stage = document.getElementById('stage');
  const screen = document.getElementById('screen');
  const status = document.getElementById('status');
  const again = document.getElementById('again');

  const source = document.createElement('canvas');  // the picture as the VGA gives it
  const sourceCtx = source.getContext('2d');
  const enlarged = document.createElement('canvas');  // whole-number enlargement of it
  const enlargedCtx = enlarged.getContext('2d');
  let image = null;

  const stats = {frames: 0, firstFrameAt: 0, lastFrameAt: 0, played: 0, loud: 0,
                 running: false, ended: false, status: null, refused: null};
  const keys = [];
  let startAsked = false;
  const sound = window.plovikaSound(stats);

  // --- picture ---

  function box(w, h) {
    const whole = Math.min(Math.floor(w / kBoxW), Math.floor(h / kBoxH));
    if (whole >= 1) return {w: whole * kBoxW, h: whole * kBoxH};
    const scale = Math.min(w / kBoxW, h / kBoxH);
    return {w: Math.max(1, Math.floor(kBoxW * scale)), h: Math.max(1, Math.floor(kBoxH * scale))};
  }

  function present() {
    if (!image) return;
    const ratio = window.devicePixelRatio || 1;
    const b = box(stage.clientWidth * ratio, stage.clientHeight * ratio);
    if (screen.width !== b.w || screen.height !== b.h) {
      screen.width = b.w;
      screen.height = b.h;
    }
    screen.style.width = b.w / ratio + 'px';
    screen.style.height = b.h / ratio + 'px';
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
    const ctx = screen.getContext('2d');
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(enlarged, 0, 0, b.w, b.h);
  }

  function draw(rgb, w, h) {
    if (!image || source.width !== w || source.height !== h) {
      source.width = w;
      source.height = h;
      image = sourceCtx.createImageData(w, h);
    }
    const d = image.data;
    for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
      d[j] = rgb[i];
      d[j + 1] = rgb[i + 1];
      d[j + 2] = rgb[i + 2];
      d[j + 3] = 255;
    }
    sourceCtx.putImageData(image, 0, 0);
    present();
    window.plovika.lastSize = [w, h];
    if (window.plovika.onFrame) window.plovika.onFrame(rgb, w, h);
    const now = performance.now();
    if (!stats.frames) stats.firstFrameAt = now;
    stats.lastFrameAt = now;
    ++stats.frames;
  }

  // --- keys and the run ---

  function start() {
    sound.open();
    if (stats.running) return;
    stats.running = true;
    stats.ended = false;
    startAsked = true;
    again.hidden = true;
    status.textContent = 'Esc ends the intro. Double click or F11: full screen.';
  }

  function fullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().catch(() => {});
  }

  function onKey(e, down) {
    if (e.code === 'F11') {
      if (down && !e.repeat) fullscreen();
      e.preventDefault();
      return;
    }
    if (!stats.running) {
      if (down && !e.repeat && !e.ctrlKey && !e.metaKey && !e.altKey) start();
      return;
    }
    keys.push({code: e.code, down: down});
    // The browser keeps its own shortcuts (reload, close); every other key is the machine's.
    if (!e.ctrlKey && !e.metaKey) e.preventDefault();
  }

  function ended(code) {
    stats.running = false;
    stats.ended = true;
    stats.status = code;
    again.hidden = false;
    status.textContent = code === 0 ? 'The intro has ended.' : 'The intro ended with status ' + code + '.';
  }

  function refused(message) {
    stats.running = false;
    stats.refused = message;
    status.textContent = 'The address holds a setting the intro cannot take: ' + message;
  }

  window.addEventListener('keydown', (e) => onKey(e, true));
  window.addEventListener('keyup', (e) => onKey(e, false));
  window.addEventListener('blur', () => {
    // Keys held while the page loses the keyboard would otherwise stay down.
    if (stats.running) keys.push({code: '', down: false, all: true});
  });
  stage.addEventListener('click', () => { if (!stats.running && !stats.ended) start(); });
  stage.addEventListener('dblclick', fullscreen);
  again.addEventListener('click', start);
  window.addEventListener('resize', present);

  // --- the address: ?keys=, ?card=, ?setup=1, ?autostart=1 ---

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
  if (params.has('keys') || params.get('autostart') === '1') start();
})();
