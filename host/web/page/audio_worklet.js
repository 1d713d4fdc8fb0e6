// Plays the machine's sound on the audio thread: interleaved 16-bit stereo blocks, queued as
// they come, started once enough is queued (and again after the queue ran dry), so a late
// block makes a gap rather than a crackle; 'flush' drops what is queued. Reports what it
// played and how much of it was not silent, which the page shows to its tests.
const kStartFrames = 0.06;  // seconds queued before playing starts
const kReportEvery = 8;     // render quanta between two reports
const kSilence = 8;         // a sample this close to zero counts as silence

class PlovikaOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];
    this.offset = 0;
    this.queued = 0;
    this.playing = false;
    this.played = 0;
    this.loud = 0;
    this.quanta = 0;
    this.port.onmessage = (e) => {
      if (e.data === 'flush') {
        this.blocks = [];
        this.offset = 0;
        this.queued = 0;
        this.playing = false;
        return;
      }
      this.blocks.push(e.data);
      this.queued += e.data.length / 2;
    };
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    if (!this.playing && this.queued >= kStartFrames * sampleRate) this.playing = true;
    let i = 0;
    while (this.playing && i < left.length && this.blocks.length) {
      const block = this.blocks[0];
      for (; i < left.length && this.offset < block.length; ++i, this.offset += 2) {
        const l = block[this.offset], r = block[this.offset + 1];
        if (Math.abs(l) > kSilence || Math.abs(r) > kSilence) ++this.loud;
        left[i] = l / 32768;
        right[i] = r / 32768;
      }
      if (this.offset >= block.length) {
        this.blocks.shift();
        this.offset = 0;
      }
    }
    this.queued -= i;
    this.played += i;
    if (this.queued <= 0) this.playing = false;
    if (++this.quanta % kReportEvery === 0) {
      this.port.postMessage({played: this.played, loud: this.loud, time: currentTime});
    }
    return true;
  }
}

registerProcessor('plovika-output', PlovikaOutput);
