// The PC speaker through Web Audio: the samples the WebAssembly module's
// speaker renderer made (16-bit, mono) are queued back to back, a little
// ahead of the audio clock. A browser lets sound start only after a user
// gesture; until then the samples are dropped.
"use strict";

class SpeakerOut {
  constructor(sampleRateHz) {
    this.sampleRateHz = sampleRateHz;
    this.context = null;
    this.gain = null;
    this.nextStartS = 0;
    this.volume = 0.7;
    this.muted = false;
    this.suspendTimer = 0;
    this.suspendWanted = false;
  }

  // Called from a key, click or drop handler: browsers allow it there.
  Start() {
    if (this.context !== null) return;
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return;
    this.context = new AudioContextClass({ sampleRate: this.sampleRateHz });
    this.gain = this.context.createGain();
    this.gain.connect(this.context.destination);
    this.ApplyVolume();
  }

  // Volume from 0 to 1; muted, nothing is queued at all.
  SetVolume(volume) {
    this.volume = volume;
    this.ApplyVolume();
  }

  SetMuted(muted) {
    this.muted = muted;
    this.ApplyVolume();
  }

  ApplyVolume() {
    if (this.gain !== null) this.gain.gain.value = this.muted ? 0 : this.volume;
  }

  // An ended program makes no sound: the audio device is let go once what
  // is queued has played.
  Suspend() {
    if (this.context === null || this.context.state !== "running") return;
    const leftS = Math.max(0, this.nextStartS - this.context.currentTime);
    clearTimeout(this.suspendTimer);
    this.suspendTimer = setTimeout(() => {
      if (this.suspendWanted) this.context.suspend();
    }, leftS * 1000 + 100);
    this.suspendWanted = true;
  }

  // Takes the audio device back after Suspend (from a key or click, or
  // when the next run starts: this page has been allowed to play before).
  Resume() {
    this.suspendWanted = false;
    clearTimeout(this.suspendTimer);
    if (this.context !== null && this.context.state === "suspended") this.context.resume();
  }

  get started() {
    return this.context !== null && this.context.state === "running";
  }

  // Plays `samples` (Int16Array) after what is queued. A queue that ran
  // dry starts again a little ahead of now, so a late batch is not cut.
  // The queue never reaches further ahead than the machine runs ahead of
  // the clock: after a wait for a key the machine renders the whole wait's
  // silence at once, and only its end is still to come.
  Play(samples) {
    if (!this.started || this.muted || samples.length === 0) return;
    const kLeadS = 0.1;
    const kMaxQueueS = 0.25;
    const now = this.context.currentTime;
    if (this.nextStartS < now + 0.005) this.nextStartS = now + kLeadS;
    const excessS = this.nextStartS + samples.length / this.sampleRateHz - (now + kMaxQueueS);
    if (excessS > 0) {
      samples = samples.subarray(Math.min(samples.length, Math.ceil(excessS * this.sampleRateHz)));
      if (samples.length === 0) return;
    }
    const buffer = SpeakerBuffer(this.context, samples, this.sampleRateHz);
    const source = this.context.createBufferSource();
    source.buffer = buffer;
    source.connect(this.gain);
    source.start(this.nextStartS);
    this.nextStartS += buffer.duration;
  }
}

// An AudioBuffer of 16-bit samples, as floats from -1 to 1.
function SpeakerBuffer(context, samples, sampleRateHz) {
  const buffer = context.createBuffer(1, samples.length, sampleRateHz);
  const channel = buffer.getChannelData(0);
  for (let i = 0; i < samples.length; ++i) channel[i] = samples[i] / 32768;
  return buffer;
}

// Renders a run's samples, taken in batches, through an offline context
// the way SpeakerOut queues them: one buffer after the other. For the
// tests, which compare the result with the WAV file of the same run.
async function RenderSpeakerOffline(batches, sampleRateHz) {
  let total = 0;
  for (const batch of batches) total += batch.length;
  const context = new OfflineAudioContext(1, Math.max(total, 1), sampleRateHz);
  let startS = 0;
  for (const batch of batches) {
    if (batch.length === 0) continue;
    const source = context.createBufferSource();
    source.buffer = SpeakerBuffer(context, batch, sampleRateHz);
    source.connect(context.destination);
    source.start(startS);
    startS += batch.length / sampleRateHz;
  }
  const rendered = await context.startRendering();
  return rendered.getChannelData(0);
}
