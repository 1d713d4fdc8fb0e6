// The machine's sound in a page: an audio context and its worklet (audio_worklet.js), which
// plays the interleaved 16-bit stereo blocks the program hands over and counts what it played
// and how much of that was not silent into the page's figures (`stats.played`, `stats.loud`).
// Its output goes through a volume control and a level probe (an analyser) to the speakers.
// Shared by the intro's page and the module player's.
window.plovikaSound = function (stats) {
  'use strict';
  let audio = null;  // {ctx, node, gain, analyser, posted, playedAt}
  let volume = 1;
  let paused = false;

  async function open() {
    paused = false;
    if (audio) return audio.ctx.resume();
    const ctx = new AudioContext();
    const gain = new GainNode(ctx, {gain: volume});
    const analyser = new AnalyserNode(ctx, {fftSize: 2048});
    gain.connect(analyser).connect(ctx.destination);
    audio = {ctx: ctx, node: null, gain: gain, analyser: analyser, posted: 0, playedAt: 0};
    try {
      await ctx.audioWorklet.addModule('audio_worklet.js');
      const node = new AudioWorkletNode(ctx, 'plovika-output', {outputChannelCount: [2]});
      node.port.onmessage = (e) => {
        stats.played = e.data.played;
        stats.loud = e.data.loud;
        audio.playedAt = e.data.time;
      };
      node.connect(gain);
      audio.node = node;
    } catch (e) {
      console.warn('plovika: no sound: ' + e);
    }
    return ctx.resume();
  }

  function rate() {
    return audio ? audio.ctx.sampleRate : 0;
  }

  function queue(frames) {
    if (!audio.node || audio.ctx.state !== 'running') return;
    // A copy of its own: a view of the program's memory would send all of that memory.
    audio.node.port.postMessage(frames.slice());
    audio.posted += frames.length / 2;
  }

  function queued() {
    return audio && audio.node ? audio.posted - stats.played : 0;
  }

  // Drops what is queued and not played yet.
  function flush() {
    if (!audio || !audio.node) return;
    audio.node.port.postMessage('flush');
    audio.posted = stats.played;
  }

  // Frames handed over so far; the frame the listener hears now, counted the same way.
  function posted() {
    return audio ? audio.posted : 0;
  }
  function heard() {
    if (!audio || !audio.node) return 0;
    const ctx = audio.ctx;
    const since = ctx.state === 'running' ? Math.max(0, ctx.currentTime - audio.playedAt) : 0;
    const late = (ctx.outputLatency || 0) + (ctx.baseLatency || 0);
    // Nothing queued (no card, or the queue ran dry): all that was handed over is heard.
    if (audio.posted <= stats.played) return audio.posted;
    return Math.min(audio.posted, stats.played + (since - late) * ctx.sampleRate);
  }

  // The output's volume, 0 to 1.
  function setVolume(v) {
    volume = v;
    if (audio) audio.gain.gain.value = v;
  }
  // The output's level now: the root mean square of the last few milliseconds, 0 to 1.
  function level() {
    if (!audio) return 0;
    const samples = new Float32Array(audio.analyser.fftSize);
    audio.analyser.getFloatTimeDomainData(samples);
    return Math.sqrt(samples.reduce((sum, x) => sum + x * x, 0) / samples.length);
  }

  // A paused context keeps what it holds and plays it on where it stopped.
  function pause(on) {
    paused = on;
    if (audio) return on ? audio.ctx.suspend() : audio.ctx.resume();
  }

  // Opened without a gesture, the context may not play until the first one.
  function allow() {
    if (audio && !paused && audio.ctx.state === 'suspended') audio.ctx.resume();
  }
  window.addEventListener('pointerdown', allow);
  window.addEventListener('keydown', allow);

  return {open: open, rate: rate, queue: queue, queued: queued, flush: flush, posted: posted,
          heard: heard, setVolume: setVolume, level: level, pause: pause};
};
