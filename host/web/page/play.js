// The module player's page: takes a module dropped on it (or chosen with the file button),
// hands it to the player on the card chosen, shows the song's title and place, and offers the
// render of its first pass as a WAV download. Keeps a few figures (window.plovika.stats) that
// the browser tests read.
(function () {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const drop = $('drop'), file = $('file'), card = $('card');
  const play = $('play'), stop = $('stop'), save = $('save');

  const stats = {played: 0, loud: 0, running: false, saving: false, runs: 0, done: 0,
                 title: '', place: null, message: '', saved: null};
  const sound = window.plovikaSound(stats);
  let module = null;   // {name, bytes}: the module the controls act on
  let request = null;  // waits for the player to take it
  let stopAsked = false;

  function say(text) {
    stats.message = text;
    $('message').textContent = text;
  }

  function controls() {
    play.disabled = save.disabled = !module;
    stop.disabled = !stats.running && !request;
  }

  // Asks the player to play (or save) the module on the card chosen; whatever runs stops.
  function ask(saving) {
    if (!module) return;
    sound.open();
    request = {name: module.name, bytes: module.bytes, card: card.value, save: saving,
               fault: window.plovika.faultNext};
    window.plovika.faultNext = false;
    stopAsked = stats.running;
    say('');
    controls();
  }

  async function take(f) {
    if (!f) return;
    // The bytes are read before anything else, so a file that cannot be read says so here.
    try {
      module = {name: f.name || 'module.mod', bytes: new Uint8Array(await f.arrayBuffer())};
    } catch (e) {
      say(f.name + ': cannot be read (' + e + ')');
      return;
    }
    $('title').textContent = module.name;
    $('place').textContent = $('note').textContent = '';
    ask(false);
  }

  // --- the player's side (browser.js) ---

  function takeModule() {
    const r = request;
    request = null;
    stopAsked = false;
    if (!r) return null;
    sound.flush();  // what the last run left queued is not heard over this one
    ++stats.runs;
    stats.running = true;
    stats.saving = r.save;
    stats.place = null;
    stats.saved = null;
    if (r.save) $('place').textContent = 'rendering the first pass to a WAV file…';
    controls();
    return r;
  }

  function loaded(title, warning) {
    stats.title = title;
    $('title').textContent = title;
    $('note').textContent = warning ? 'warning: ' + warning : '';
  }

  function song(order, length, row, seconds) {
    stats.place = {order: order, length: length, row: row, seconds: seconds};
    const s = Math.floor(seconds);
    $('place').textContent = 'position ' + (order + 1) + ' of ' + length + ', row ' + row +
        ', ' + Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
  }

  function download(bytes) {
    const name = module.name.replace(/\.[^.]*$/, '') + '.wav';
    const url = URL.createObjectURL(new Blob([bytes], {type: 'audio/wav'}));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    stats.saved = {name: name, size: bytes.length};
    $('place').textContent = 'saved ' + name + ' (' + bytes.length + ' bytes)';
  }

  function done(error, wav) {
    stats.running = false;
    ++stats.done;
    if (error) {
      say(error);
      $('place').textContent = '';
    } else if (wav) {
      download(wav);
    } else if (stats.saving) {
      $('place').textContent = '';
    }
    controls();
  }

  // --- the page's controls ---

  drop.addEventListener('dragover', (e) => {
    e.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    take(e.dataTransfer.files[0]);
  });
  // A file dropped beside the box is not opened by the browser in place of the page.
  window.addEventListener('dragover', (e) => e.preventDefault());
  window.addEventListener('drop', (e) => e.preventDefault());
  $('choose').addEventListener('click', () => file.click());
  file.addEventListener('change', () => {
    take(file.files[0]);
    file.value = '';
  });
  play.addEventListener('click', () => ask(false));
  save.addEventListener('click', () => ask(true));
  stop.addEventListener('click', () => {
    request = null;
    stopAsked = stats.running;
    controls();
  });
  // Another card plays what is playing on it from the start.
  card.addEventListener('change', () => { if (stats.running && !stats.saving) ask(false); });

  // faultNext: the next module plays with a fault inside the machine (for the browser tests).
  window.plovika = {stats: stats, take: take, faultNext: false};
  window.Module = {
    page: {
      draw: () => {},  // the player shows no picture
      audioRate: sound.rate,
      audio: sound.queue,
      audioQueued: sound.queued,
      nextKey: () => undefined,
      takeStop: () => { const asked = stopAsked; stopAsked = false; return asked; },
      takeModule: takeModule,
      loaded: loaded,
      song: song,
      done: done,
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  };
})();
