// The module player's page: the modules dropped on it (or chosen) make a playlist that plays on
// the card chosen, one after the other. It shows the song's title and place, a position
// slider over the first pass, the patterns around the row heard and a level per channel, and
// offers the render of the first pass as a WAV download. Keeps a few figures
// (window.plovika.stats) that the browser tests read.
(function () {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const file = $('file'), card = $('card'), position = $('position'), volume = $('volume');
  const play = $('play'), pause = $('pause'), stop = $('stop'), save = $('save');
  const previous = $('previous'), next = $('next'), loop = $('loop');

  const kRowsAround = 6;       // rows shown above and below the one heard
  const kMeterFall = 0.9;      // a meter's share kept from one picture to the next
  const kKeepReports = 400;    // places kept to be matched with the sound heard
  const kSaveLimit = 600;      // seconds a save holds at most (the player's own limit)

  const stats = {played: 0, loud: 0, running: false, saving: false, runs: 0, done: 0,
                 title: '', place: null, message: '', saved: null, paused: false,
                 view: null, levels: [], heard: 0, playing: -1};
  const sound = window.plovikaSound(stats);
  const list = [];      // the playlist: {name, bytes, failed}
  let current = -1;     // the playlist's entry the controls act on
  let request = null;   // waits for the player to take it
  let stopAsked = false;
  let userStopped = false;  // the run ends because the listener stopped it or chose another
  let song = null;      // what the page knows of the song playing: see takeModule
  let measured = null;  // the last first pass measured: {bytes, card, seconds}

  function say(text) {
    stats.message = text;
    $('message').textContent = text;
  }

  function clock(seconds) {
    const s = Math.max(0, Math.floor(seconds));
    return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
  }

  function controls() {
    const live = stats.running && !stats.saving;
    play.disabled = save.disabled = current < 0;
    pause.disabled = !live;
    stop.disabled = !stats.running && !request;
    previous.disabled = current <= 0;
    next.disabled = current < 0 || current >= list.length - 1;
    position.disabled = !live || !song || !song.pass;
    pause.setAttribute('aria-pressed', String(stats.paused));
  }

  function showList() {
    const ol = $('playlist');
    ol.replaceChildren(...list.map((entry, i) => {
      const li = document.createElement('li');
      li.textContent = entry.name;
      li.className = (i === current ? 'current' : '') + (entry.failed ? ' failed' : '');
      li.addEventListener('click', () => choose(i));
      return li;
    }));
  }

  // Asks the player to play (or save) the playlist's current entry; whatever runs stops.
  function ask(saving) {
    if (current < 0) return;
    const entry = list[current];
    sound.open();
    request = {name: entry.name, bytes: entry.bytes, card: card.value, save: saving,
               fault: window.plovika.faultNext};
    window.plovika.faultNext = false;
    stopAsked = userStopped = stats.running;
    stats.paused = false;
    showList();
    controls();
  }

  function choose(i) {
    if (i < 0 || i >= list.length) return;
    current = i;
    $('title').textContent = list[i].name;
    $('place').textContent = $('note').textContent = '';
    say('');
    ask(false);
  }

  // The files dropped or chosen become the playlist, and the first plays.
  async function take(files) {
    const taken = [];
    // The bytes are read before anything else, so a file that cannot be read says so here.
    for (const f of Array.from(files)) {
      try {
        taken.push({name: f.name || 'module.mod', bytes: new Uint8Array(await f.arrayBuffer())});
      } catch (e) {
        say(f.name + ': cannot be read (' + e + ')');
      }
    }
    if (!taken.length) return;
    list.splice(0, list.length, ...taken);
    choose(0);
  }

  // --- the player's side (browser.js) ---

  function takeModule() {
    const r = request;
    request = null;
    stopAsked = false;
    userStopped = false;
    if (!r) return null;
    sound.flush();  // what the last run left queued is not heard over this one
    ++stats.runs;
    stats.running = true;
    stats.saving = r.save;
    stats.place = stats.view = null;
    stats.saved = null;
    stats.playing = current;
    // reports: the places told, each with the frame of the sound at which it is heard
    song = {channels: 0, orders: [], patterns: [], pass: null, reports: [], keys: [],
            seekTo: -1, start: null, levels: [], shown: '', bytes: r.bytes, card: r.card};
    $('rows').textContent = $('meters').textContent = '';
    $('saved').textContent = '';
    $('progress').hidden = $('cancel').hidden = !r.save;
    $('progress').removeAttribute('value');
    if (r.save) $('saved').textContent = 'rendering the first pass to a WAV file…';
    controls();
    return r;
  }

  function loaded(title, warning) {
    stats.title = title;
    $('title').textContent = title;
    $('note').textContent = warning ? 'warning: ' + warning : '';
  }

  function patterns(channels, text) {
    const lines = text.split('\n');
    song.channels = channels;
    song.orders = lines[0].trim().split(' ').map(Number);
    for (let i = 1; i + 64 <= lines.length; i += 64) song.patterns.push(lines.slice(i, i + 64));
    song.levels = new Array(channels).fill(0);
    $('meters').replaceChildren(...song.levels.map((_, k) => {
      const m = document.createElement('div');
      m.className = 'meter';
      m.title = 'channel ' + (k + 1);
      m.appendChild(document.createElement('div'));
      return m;
    }));
  }

  // The first pass: when each row is first played, the slider's scale and the song's clock.
  function pass(rows, seconds, capped) {
    const at = new Map(), starts = [];
    for (let i = 0; i < rows.length; i += 3) {
      const key = rows[i] * 64 + rows[i + 1], ms = rows[i + 2];
      if (!at.has(key)) at.set(key, ms);
      if (!starts.length || starts[starts.length - 1].order !== rows[i]) {
        starts.push({order: rows[i], ms: ms});
      }
    }
    song.pass = {at: at, starts: starts, seconds: seconds};
    measured = {bytes: song.bytes, card: song.card, seconds: seconds};
    stats.passStarts = starts;
    position.max = seconds;
    $('total').textContent = clock(seconds) + (capped ? '+' : '');
    $('total').title = capped ? 'the song goes on past its first ' + clock(seconds) : '';
    controls();
  }

  function place(order, length, row, seconds, lag, levels) {
    stats.place = {order: order, length: length, row: row, seconds: seconds};
    if (stats.saving) return;
    // What the card still holds is heard after what the page has been handed.
    const frame = sound.posted() + lag * sound.rate();
    const reports = song.reports;
    // The song's time is counted from its start, after the card was set up and loaded.
    if (song.start === null) song.start = frame - seconds * sound.rate();
    reports.push({frame: frame, order: order, row: row, levels: levels});
    if (reports.length > kKeepReports) reports.splice(0, reports.length - kKeepReports);
  }

  function download(bytes) {
    const name = list[stats.playing].name.replace(/\.[^.]*$/, '') + '.wav';
    const url = URL.createObjectURL(new Blob([bytes], {type: 'audio/wav'}));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    stats.saved = {name: name, size: bytes.length};
    $('saved').textContent = 'saved ' + name + ' (' + bytes.length + ' bytes)';
  }

  // A save does not measure the pass again: what the song played before told its length.
  function saveProgress(seconds) {
    const known = measured && measured.bytes === song.bytes && measured.card === song.card;
    const total = known ? Math.min(measured.seconds, kSaveLimit) : kSaveLimit;
    $('progress').max = total;
    $('progress').value = Math.min(seconds, total);
    $('saved').textContent = 'rendering: ' + clock(seconds) + ' of ' + clock(total);
  }

  function done(error, wav) {
    const saving = stats.saving, stopped = userStopped || request;
    stats.running = stats.saving = stats.paused = false;
    ++stats.done;
    $('progress').hidden = $('cancel').hidden = true;
    if (error) {
      say(error);
      if (list[stats.playing]) list[stats.playing].failed = true;
      $('place').textContent = '';
    }
    if (wav) {
      download(wav);
    } else if (saving) {
      $('saved').textContent = error ? '' : 'save cancelled';
    }
    // A song that ended by itself gives way to the next on the list.
    if (!saving && !stopped && current === stats.playing && current < list.length - 1) {
      ++current;
      $('title').textContent = list[current].name;
      ask(false);
    }
    showList();
    controls();
  }

  // --- what is heard now: the place, the pattern view and the meters ---

  // The last place told whose sound has been heard by now.
  function heardReport() {
    const heard = sound.heard();
    stats.heard = (heard - (song.start || 0)) / (sound.rate() || 1);
    let found = null;
    for (const r of song.reports) {
      if (r.frame > heard) break;
      found = r;
    }
    return found;
  }

  function songSeconds(order, row) {
    const p = song.pass;
    if (!p) return 0;
    const at = p.at.get(order * 64 + row);
    if (at !== undefined) return at / 1000;
    const start = p.starts.find((s) => s.order === order);
    return start ? start.ms / 1000 : 0;
  }

  function showRows(order, row) {
    const key = order + ':' + row;
    if (song.shown === key) return;
    song.shown = key;
    const rows = song.patterns[song.orders[order]] || [];
    const lines = [];
    for (let r = row - kRowsAround; r <= row + kRowsAround; ++r) {
      const line = document.createElement('span');
      if (r >= 0 && r < rows.length) {
        const cells = [];
        for (let k = 0; k < song.channels; ++k) cells.push(rows[r].substr(k * 11, 10));
        line.textContent = String(r).padStart(2, '0') + ' ' + cells.join(' ');
      }
      line.className = r === row ? 'now' : Math.abs(r - row) > kRowsAround / 2 ? 'far' : '';
      lines.push(line, document.createTextNode('\n'));
    }
    $('rows').replaceChildren(...lines);
    $('rows').dataset.order = order;
    $('rows').dataset.row = row;
  }

  // A channel's bar jumps to its voice's volume on each note and falls back to half of it
  // while the note sounds on; a voice that does not play shows none.
  function showMeters(levels, row, rowChanged) {
    const bars = $('meters').children;
    for (let k = 0; k < song.levels.length; ++k) {
      const volume = (levels ? levels[k] || 0 : 0) / 64;
      const note = rowChanged && row && !row.startsWith('---', k * 11);
      const kept = Math.max(volume / 2, song.levels[k] * kMeterFall);
      song.levels[k] = volume === 0 ? 0 : note ? volume : Math.min(volume, kept);
      if (bars[k]) bars[k].firstChild.style.width = (song.levels[k] * 100).toFixed(1) + '%';
    }
    stats.levels = song.levels.map((v) => Math.round(v * 64));
  }

  function showHeard() {
    requestAnimationFrame(showHeard);
    if (!song || stats.saving) return;
    const r = heardReport();
    if (!r) return;
    const rowChanged = !stats.view || stats.view.order !== r.order || stats.view.row !== r.row;
    stats.view = {order: r.order, row: r.row};
    showRows(r.order, r.row);
    const rows = song.patterns[song.orders[r.order]];
    showMeters(stats.paused ? null : r.levels, rows && rows[r.row], rowChanged);
    const seconds = songSeconds(r.order, r.row);
    $('place').textContent = 'position ' + (r.order + 1) + ' of ' + stats.place.length +
        ', row ' + r.row;
    if (!dragging) {
      $('elapsed').textContent = clock(seconds);
      position.value = seconds;
    }
  }
  requestAnimationFrame(showHeard);

  // --- the page's controls ---

  // Goes to the order position the slider's time falls in.
  function seekTo(seconds) {
    if (!song || !song.pass || !stats.running) return;
    let order = song.pass.starts.length ? song.pass.starts[0].order : 0;
    for (const s of song.pass.starts) if (s.ms <= seconds * 1000) order = s.order;
    song.seekTo = order;
    skipQueued();
  }

  // What was queued of the place left is not heard after the new one.
  function skipQueued() {
    sound.flush();
    const posted = sound.posted();
    song.reports = song.reports.filter((r) => r.frame <= posted);
  }

  function playKey(code) {
    if (!stats.running || stats.saving) return;
    song.keys.push(code);
    if (code === 1) {
      stats.paused = !stats.paused;
      sound.pause(stats.paused);
    } else {
      skipQueued();
    }
    controls();
  }

  let dragging = false;
  position.addEventListener('input', () => {
    dragging = true;
    $('elapsed').textContent = clock(position.value);
  });
  position.addEventListener('change', () => {
    dragging = false;
    seekTo(Number(position.value));
  });
  volume.addEventListener('input', () => sound.setVolume(volume.value / 100));
  sound.setVolume(volume.value / 100);

  // A drop anywhere on the page takes the files, and is never opened in place of the page.
  window.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('over');
  });
  window.addEventListener('dragleave', (e) => {
    if (!e.relatedTarget) document.body.classList.remove('over');
  });
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('over');
    take(e.dataTransfer.files);
  });
  $('choose').addEventListener('click', () => file.click());
  file.addEventListener('change', () => {
    take(file.files);
    file.value = '';
  });
  play.addEventListener('click', () => ask(false));
  save.addEventListener('click', () => ask(true));
  pause.addEventListener('click', () => playKey(1));
  previous.addEventListener('click', () => choose(current - 1));
  next.addEventListener('click', () => choose(current + 1));
  const stopRun = () => {
    request = null;
    stopAsked = userStopped = stats.running;
    controls();
  };
  stop.addEventListener('click', stopRun);
  $('cancel').addEventListener('click', stopRun);
  // Another card plays what is playing on it from the start.
  card.addEventListener('change', () => { if (stats.running && !stats.saving) ask(false); });

  const keys = {' ': () => playKey(1), ArrowLeft: () => playKey(2), ArrowRight: () => playKey(3),
                n: () => choose(current + 1), p: () => choose(current - 1)};
  window.addEventListener('keydown', (e) => {
    const act = keys[e.key];
    if (!act || e.ctrlKey || e.altKey || e.metaKey) return;
    // A slider takes its own arrows, and a focused control its own space.
    const t = e.target;
    if (t.type === 'range' && e.key.startsWith('Arrow')) return;
    if (e.key === ' ' && (t.tagName === 'BUTTON' || t.tagName === 'SELECT' || t.type === 'checkbox')) {
      return;
    }
    e.preventDefault();
    act();
  });

  // faultNext: the next module plays with a fault inside the machine; level: the output's level
  // in the audio graph (for the browser tests).
  window.plovika = {stats: stats, take: take, faultNext: false, level: sound.level};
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
      patterns: patterns,
      pass: pass,
      song: place,
      playKey: () => (song && song.keys.length ? song.keys.shift() : 0),
      seek: () => { const order = song ? song.seekTo : -1; if (song) song.seekTo = -1; return order; },
      loops: () => loop.checked,
      saveProgress: saveProgress,
      done: done,
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  };
})();
