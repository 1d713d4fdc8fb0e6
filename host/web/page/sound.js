// The machine's sound in a page: an audio context and its worklet (audio_worklet.js), which
// plays the interleaved 16-bit stereo blocks the program hands over and counts what it played
// and how much of that was not silent into the page's figures (`stats.played`, `stats.loud`).
// Shared by the intro's page and the module player's.
window.plovikaSound = function (stats) {
  'use strict';
  let audio = null;  // {ctx, node, gain, posted}
  let level = 1;     // the gain the page's volume control asks for

  async function open() {
    if (audio) return audio.ctx.resume();
    const ctx = new AudioContext();
    audio = {ctx: ctx, node: null, gain: ctx.createGain(), posted: 0};
    audio.gain.gain.value = level;
    audio.gain.connect(ctx.destination);
    try {
      await ctx.audioWorklet.addModule('audio_worklet.js');
      const node = new AudioWorkletNode(ctx, 'plovika-output', {outputChannelCount: [2]});
      node.port.onmessage = (e) => {
        stats.played = e.data.played;
        stats.loud = e.data.loud;
      };
      node.connect(audio.gain);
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
    audio.node.port.postMessage(Int16Array.from(frames));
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

  // The loudness of what is played, 0 (silent) to 1 (as the machine made it).
  function volume(gain) {
    level = gain;
    if (audio) audio.gain.gain.value = gain;
  }

  // Opened without a gesture, the context may not play until the first one.
  function allow() {
    if (audio && audio.ctx.state === 'suspended') audio.ctx.resume();
  }
  window.addEventListener('pointerdown', allow);
  window.addEventListener('keydown', allow);

  return {open: open, rate: rate, queue: queue, queued: queued, flush: flush, volume: volume};
};
