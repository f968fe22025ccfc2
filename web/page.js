// The page: the simulated PC in WebAssembly (tickwave.js), its screen on
// the canvas, its speaker through Web Audio, the page's keys on its
// keyboard, and a dropped or chosen file handed to the program.
"use strict";

// Larger files are refused: the page keeps the file in memory whole.
const kMaxFileBytes = 16 * 1024 * 1024;
// As on Linux: a NUL byte among the first 64 KiB makes a binary file.
const kBinaryCheckBytes = 64 * 1024;

const canvas = document.getElementById("screen");
const context2d = canvas.getContext("2d", { alpha: false, willReadFrequently: true });
const stage = document.getElementById("stage");
const statusLine = document.getElementById("status");
const speedMenu = document.getElementById("speed");
const fileInput = document.getElementById("file-input");
const params = new URLSearchParams(location.search);
// ?test: the page keeps what its tests read back (every sample batch, the
// screen each frame shows).
const testMode = params.has("test");
// ?test&keys=LIST: every run gets LIST as its scripted keys (as --keys), so
// that a test's run is the same run as the headless Linux one.
const testKeys = testMode ? params.get("keys") || "" : "";

let module = null;
let speaker = null;
let run = null;        // the running program's promise
let currentFile = null; // { name, bytes } of the file being typed, or null
let imageData = null;
const stats = { frames: 0, lateFrames: 0, maxLateMs: -Infinity, lateMs: [] };
const test = { batches: [], paintedScreen: null, runs: [] };

function ShowStatus(text, isError = false) {
  statusLine.textContent = text;
  statusLine.classList.toggle("error", isError);
}

function FormatBytes(bytes) {
  return bytes >= 1024 * 1024 ? `${(bytes / 1024 / 1024).toFixed(0)} MB` : `${bytes} bytes`;
}

// ---- Running the program ---------------------------------------------------

// Calls `fn` with `text` as a C string. ccall is kept for tw_run alone: while
// a run sleeps, a second ccall would take over its promise.
function WithCString(text, fn) {
  const size = module.lengthBytesUTF8(text) + 1;
  const pointer = module._malloc(size);
  try {
    module.stringToUTF8(text, pointer, size);
    return fn(pointer);
  } finally {
    module._free(pointer);
  }
}

// A machine that waits for a key sleeps until the page wakes it.
function WakeMachine() {
  if (module.tickwaveWake) module.tickwaveWake();
}

async function StopRun() {
  if (run === null) return;
  module._tw_stop();
  WakeMachine();
  await run;
}

function ClearDrive() {
  const dir = module.UTF8ToString(module._tw_drive_directory());
  for (const name of module.FS.readdir(dir)) {
    if (name !== "." && name !== "..") module.FS.unlink(`${dir}/${name}`);
  }
  return dir;
}

// Why the page will not type `bytes` as `name`, or "" when it will.
function Refusal(name, bytes) {
  if (bytes.length > kMaxFileBytes) {
    return `${name} is ${FormatBytes(bytes.length)}; the page types files up to ` +
           `${FormatBytes(kMaxFileBytes)}`;
  }
  if (bytes.subarray(0, kBinaryCheckBytes).includes(0)) {
    return `${name} is not a text file (it holds NUL bytes); Tickwave types text files`;
  }
  return "";
}

// Starts the program on `file` ({name, bytes}; null: the help pages) with
// the speed menu's word and, for tests, a scripted key list.
async function StartRun(file, keys = "") {
  await StopRun();
  // A run's samples are its own: what the last one left is played, then
  // the tests' record starts afresh.
  TakeSamples();
  test.batches = [];
  const dir = ClearDrive();
  let storedName = "";
  if (file !== null) {
    storedName = WithCString(file.name,
                             (name) => module.UTF8ToString(module._tw_stored_file_name(name)));
    module.FS.writeFile(`${dir}/${storedName}`, file.bytes);
  }
  currentFile = file;
  const speed = file !== null ? speedMenu.value : "";
  ShowStatus(file !== null ? `Typing ${file.name}` : "Help pages");
  canvas.focus();
  const started = module.ccall("tw_run", "number", ["string", "string", "string"],
                               [storedName, speed, keys], { async: true });
  run = started.then((code) => {
    const message = module.UTF8ToString(module._tw_run_message());
    test.runs.push({ file: file !== null ? file.name : "", code, message });
    if (code === 2 && message) ShowStatus(message, true);
    else if (code !== 5) ShowStatus("Done. Drop or choose a file to type it.");
    run = null;
    return code;
  });
  return run;
}

// A file from the file menu or a drop: read whole (it is small enough),
// checked, and typed.
async function TypeFile(fileObject, keys = "") {
  if (fileObject.size > kMaxFileBytes) {
    ShowStatus(`${fileObject.name} is ${FormatBytes(fileObject.size)}; the page types files ` +
               `up to ${FormatBytes(kMaxFileBytes)}`, true);
    return null;
  }
  const bytes = new Uint8Array(await fileObject.arrayBuffer());
  const refusal = Refusal(fileObject.name, bytes);
  if (refusal) {
    ShowStatus(refusal, true);
    return null;
  }
  return StartRun({ name: fileObject.name, bytes }, keys);
}

// ---- The screen and the sound, each frame ----------------------------------

// The canvas at its own size (720x480 or 720x400) times the largest whole
// step that fits the stage.
function FitCanvas() {
  const scale = Math.max(1, Math.floor(Math.min(stage.clientWidth / canvas.width,
                                                stage.clientHeight / canvas.height)));
  canvas.style.width = `${canvas.width * scale}px`;
  canvas.style.height = `${canvas.height * scale}px`;
}

// Copies the rows of the frame that changed onto the canvas.
function DrawFrame(force) {
  const pixels = module._tw_frame(force ? 1 : 0);
  if (pixels === 0) return false;
  const width = module._tw_frame_width();
  const height = module._tw_frame_height();
  let top = module._tw_frame_dirty_top();
  let bottom = module._tw_frame_dirty_bottom();
  if (canvas.width !== width || canvas.height !== height || imageData === null) {
    canvas.width = width;
    canvas.height = height;
    imageData = context2d.createImageData(width, height);
    FitCanvas();
    top = 0;
    bottom = height;
  }
  if (bottom > top) {
    const from = top * width * 4;
    const to = bottom * width * 4;
    imageData.data.set(module.HEAPU8.subarray(pixels + from, pixels + to), from);
    context2d.putImageData(imageData, 0, 0, 0, top, width, bottom - top);
  }
  if (testMode) test.paintedScreen = module.UTF8ToString(module._tw_screen());
  return true;
}

function TakeSamples() {
  const count = module._tw_take_samples();
  if (count === 0) return;
  const pointer = module._tw_samples();
  const samples = new Int16Array(module.HEAP16.buffer, pointer, count).slice();
  if (testMode) test.batches.push(samples);
  speaker.Play(samples);
}

// The page draws on demand: when the program wrote to the screen (the
// module asks), when a blink turns, and when the window is resized; an
// idle page takes no frames.
let framePending = false;
let blinkTimer = 0;

function RequestFrame() {
  if (framePending) return;
  framePending = true;
  requestAnimationFrame(OnAnimationFrame);
}

function OnAnimationFrame() {
  framePending = false;
  if (DrawFrame(false)) {
    ++stats.frames;
    const lateMs = module._tw_frame_drawn(performance.now());
    if (!Number.isNaN(lateMs)) {
      stats.lateMs.push(lateMs);
      if (stats.lateMs.length > 100000) stats.lateMs.shift();
      stats.maxLateMs = Math.max(stats.maxLateMs, lateMs);
      if (lateMs > 1000 / 60) ++stats.lateFrames;
    }
  }
  clearTimeout(blinkTimer);
  blinkTimer = setTimeout(RequestFrame, module._tw_ms_to_next_blink());
}

// The speaker's samples are taken often enough for Web Audio's queue to
// stay ahead, once there is sound to play (or a test to keep them for).
let sampleTimer = 0;
function StartTakingSamples() {
  if (sampleTimer === 0) sampleTimer = setInterval(TakeSamples, 40);
}

// ---- Input -------------------------------------------------------------------

function StartSound() {
  if (speaker === null) return;
  if (speaker.context === null && !testMode) {
    // What was rendered before the sound could start is not played late.
    module._tw_take_samples();
  }
  speaker.Start();
  StartTakingSamples();
}

function OnKeyDown(event) {
  StartSound();
  const target = event.target;
  if (target instanceof HTMLSelectElement || target instanceof HTMLInputElement) return;
  const name = PcKeyName(event);
  if (name === null) return;
  event.preventDefault();
  if (module === null) return;
  WithCString(name, (pointer) => module._tw_press_key(pointer));
  WakeMachine();
}

function InstallInput() {
  document.addEventListener("keydown", OnKeyDown);
  document.addEventListener("pointerdown", StartSound);
  fileInput.addEventListener("change", () => {
    StartSound();
    if (fileInput.files.length > 0) TypeFile(fileInput.files[0], testKeys);
    fileInput.value = "";
  });
  document.getElementById("help-button").addEventListener("click", () => StartRun(null, testKeys));
  speedMenu.addEventListener("change", () => {
    // The speed word is the program's command line: the file starts over.
    if (currentFile !== null) StartRun(currentFile, testKeys);
  });
  stage.addEventListener("dragover", (event) => {
    event.preventDefault();
    stage.classList.add("dragging");
  });
  stage.addEventListener("dragleave", () => stage.classList.remove("dragging"));
  stage.addEventListener("drop", (event) => {
    event.preventDefault();
    stage.classList.remove("dragging");
    StartSound();
    const files = event.dataTransfer ? event.dataTransfer.files : [];
    if (files.length > 0) TypeFile(files[0], testKeys);
  });
  window.addEventListener("resize", () => {
    FitCanvas();
    RequestFrame();
  });
}

// ---- The test hook -----------------------------------------------------------

// What the browser tests read back. `painted()` is the screen the canvas
// shows (captured when it was drawn); `canvasMatchesFrame()` says the
// canvas holds exactly the frame renderer's pixels of it.
window.tickwave = {
  ready: null,
  stats,
  painted: () => (test.paintedScreen ? JSON.parse(test.paintedScreen) : null),
  keyWaitScreens: () => {
    const screens = [];
    const count = module._tw_key_wait_screen_count();
    for (let i = 0; i < count; ++i) {
      screens.push(JSON.parse(module.UTF8ToString(module._tw_key_wait_screen(i))));
    }
    return screens;
  },
  runs: () => test.runs,
  // "none" until the first key, click or drop; then the AudioContext's state.
  audio: () => (speaker.context ? speaker.context.state : "none"),
  running: () => module._tw_running() === 1,
  status: () => ({ text: statusLine.textContent, error: statusLine.classList.contains("error") }),
  simulatedMs: () => module._tw_simulated_ms(),
  typeBytes: (name, bytes, keys = "") => TypeFile(new File([bytes], name), keys),
  help: (keys = "") => StartRun(null, keys),
  canvasMatchesFrame: () => {
    const pixels = module._tw_last_frame();
    const frame = module.HEAPU8.subarray(pixels, pixels + canvas.width * canvas.height * 4);
    const shown = context2d.getImageData(0, 0, canvas.width, canvas.height).data;
    for (let i = 0; i < shown.length; ++i) if (shown[i] !== frame[i]) return false;
    return true;
  },
  samples: () => {
    let total = 0;
    for (const batch of test.batches) total += batch.length;
    const all = new Int16Array(total);
    let at = 0;
    for (const batch of test.batches) {
      all.set(batch, at);
      at += batch.length;
    }
    return Array.from(all);
  },
  renderOffline: async () =>
    Array.from(await RenderSpeakerOffline(test.batches, module._tw_sample_rate_hz())),
  clearSamples: () => { test.batches = []; },
};

// ---- Start -------------------------------------------------------------------

window.tickwave.ready = TickwaveModule().then((instance) => {
  module = instance;
  module.FS.mkdirTree(module.UTF8ToString(module._tw_drive_directory()));
  speaker = new SpeakerOut(module._tw_sample_rate_hz());
  document.getElementById("max-size").textContent = FormatBytes(kMaxFileBytes);
  module.tickwaveRequestFrame = RequestFrame;
  InstallInput();
  FitCanvas();
  if (testMode) StartTakingSamples();
  // Without a file the program shows its help pages.
  StartRun(null, testKeys);
});
