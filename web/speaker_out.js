// The PC speaker through Web Audio: the samples the WebAssembly module's
// speaker renderer made (16-bit, mono) are queued back to back, a little
// ahead of the audio clock. A browser lets sound start only after a user
// gesture; until then the samples are dropped.
//
// What the browser spends on the sound goes with how often its audio
// thread wakes and how many sound buffers it is handed, far more than with
// how many samples they hold. Longer output buffers and the samples of
// short sleeps gathered into longer buffers would cost it less, but the
// click would come that much later than its character (about a fifth of
// a second in all, against about a tenth): the page keeps the click with
// its character, one buffer a sleep on the default output.
"use strict";

// The output latency the context asks for: the browser's lowest for
// sound that answers what is on screen (Chromium gives 10 ms buffers; a
// number such as 0.05 gives 2048 frames, 46 ms, at a fifth of the audio
// thread's wake-ups).
const kOutputLatency = "interactive";
// Samples are gathered until they hold this much time (or the machine
// sleeps this long or waits for the page), then queued as one buffer; 0:
// each sleep's samples are queued at once.
const kBatchS = 0;
// A queue that ran dry starts again this far ahead of the audio clock:
// room for a hand-over that comes late.
const kLeadS = 0.1;
// The queue never reaches further ahead than this: after a wait for a key
// the machine renders the whole wait's silence at once, and only its end
// is still to come.
const kMaxQueueS = kLeadS + 2 * kBatchS + 0.05;
// After this long with nothing heard the audio device is let go.
const kIdleAfterS = 1;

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
    // Let go while nothing is heard (Play), until the next sound.
    this.idle = false;
    // The audio clock's time at which the last sound queued ends.
    this.audibleUntilS = 0;
    // Samples gathered and not queued yet (Int16Arrays), their count, and
    // whether any of them is heard.
    this.pending = [];
    this.pendingLength = 0;
    this.pendingAudible = false;
  }

  // Called from a key, click or drop handler: browsers allow it there.
  Start() {
    if (this.context !== null) return;
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return;
    this.context = new AudioContextClass({ sampleRate: this.sampleRateHz,
                                           latencyHint: kOutputLatency });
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
    if (muted) this.DropPending();
    this.ApplyVolume();
  }

  ApplyVolume() {
    if (this.gain !== null) this.gain.gain.value = this.muted ? 0 : this.volume;
  }

  // An ended program makes no sound: the audio device is let go once what
  // is queued has played.
  Suspend() {
    if (this.context === null || this.context.state !== "running") return;
    this.Flush();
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
    this.idle = false;
    clearTimeout(this.suspendTimer);
    if (this.context !== null && this.context.state === "suspended") this.context.resume();
  }

  // Plays `samples` (Int16Array) after what is queued; `nextS` is how soon
  // more come (Infinity: not before the page acts). A queue that ran dry
  // starts again kLeadS ahead of now, so a late batch is not cut.
  // Silence is queued only behind a sound, to finish it; after a second
  // with nothing heard (a page waiting for a key, sound off) the audio
  // device is let go, and the next sound takes it back.
  Play(samples, nextS = Infinity) {
    if (this.context === null || this.context.state === "closed") return;
    if (samples.length > 0) this.Gather(samples);
    if (this.pendingLength >= kBatchS * this.sampleRateHz || nextS >= kBatchS) this.Flush();
  }

  Gather(samples) {
    const now = this.context.currentTime;
    const audible = !this.muted && Audible(samples);
    if (audible && this.idle) {
      this.idle = false;
      this.context.resume();
    } else if (!audible && !this.idle && !this.suspendWanted && !this.pendingAudible &&
               this.context.state === "running" && now > this.audibleUntilS + kIdleAfterS) {
      this.idle = true;
      this.context.suspend();
    }
    const dry = this.pendingLength === 0 && this.nextStartS < now + 0.005;
    if (this.muted || (!audible && (this.idle || dry))) return;
    this.pending.push(samples);
    this.pendingLength += samples.length;
    this.pendingAudible = this.pendingAudible || audible;
  }

  DropPending() {
    this.pending = [];
    this.pendingLength = 0;
    this.pendingAudible = false;
  }

  // Queues what is gathered as one buffer.
  Flush() {
    if (this.pendingLength === 0) return;
    let samples = this.pending.length === 1 ? this.pending[0] : Concatenated(this.pending);
    const audible = this.pendingAudible;
    this.DropPending();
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
    if (audible) this.audibleUntilS = this.nextStartS;
  }
}

// The Int16Arrays `parts` one after the other.
function Concatenated(parts) {
  let length = 0;
  for (const part of parts) length += part.length;
  const all = new Int16Array(length);
  let at = 0;
  for (const part of parts) {
    all.set(part, at);
    at += part.length;
  }
  return all;
}

// Whether any sample is far enough from silence to be heard (the speaker
// renderer's DC blocker settles a sound's end to within a step of 0).
function Audible(samples) {
  for (let i = 0; i < samples.length; ++i) {
    if (samples[i] > 1 || samples[i] < -1) return true;
  }
  return false;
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
