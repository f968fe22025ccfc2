// The page: the simulated PC in WebAssembly (tickwave.js), its screen on
// the canvas, its speaker through Web Audio, the page's keys and controls
// on its keyboard, and a dropped, chosen or linked file handed to the
// program.
"use strict";

const canvas = document.getElementById("screen");
// The picture is drawn on an OffscreenCanvas that the screen's canvas
// shows: its frames go to the display by themselves, without a frame of
// the whole page, which costs the browser half as much a frame.
// A browser without a 2D OffscreenCanvas draws on the canvas itself.
const picture = canvas.transferControlToOffscreen && window.OffscreenCanvasRenderingContext2D
  ? canvas.transferControlToOffscreen() : canvas;
const context2d = picture.getContext("2d", { alpha: false, willReadFrequently: true });
const stage = document.getElementById("stage");
const frameBox = document.getElementById("frame");
const overlay = document.getElementById("overlay");
const overlayText = document.getElementById("overlay-text");
const againButton = document.getElementById("again");
const statusLine = document.getElementById("status");
const messageBox = document.getElementById("message");
const encodingMenu = document.getElementById("encoding");
const fileInput = document.getElementById("file-input");
const pauseButton = document.getElementById("pause");
const soundButton = document.getElementById("sound");
const volumeSlider = document.getElementById("volume");
const params = new URLSearchParams(location.search);
// ?test: the page keeps what its tests read back (every sample batch, the
// screen each frame shows).
const testMode = params.has("test");
// ?test&keys=LIST: every run gets LIST as its scripted keys (as --keys), so
// that a test's run is the same run as the headless Linux one.
const testKeys = testMode ? params.get("keys") || "" : "";
// A page inside another page takes no focus by itself: the host page
// would scroll to it.
const embedded = window.self !== window.top;

let module = null;
let speaker = null;
let run = null;          // the running program's promise
let runFile = null;      // { name, bytes, encoding } of the run, null for the help pages
let lastFile = null;     // what "Type again" types
let speed = ["s", "m", "f"].includes(params.get("speed")) ? params.get("speed") : "m";
let paused = false;
let imageData = null;
const stats = { frames: 0, lateFrames: 0, maxLateMs: -Infinity, lateMs: [] };
const test = { batches: [], paintedScreen: null, runs: [] };

function ShowStatus(text) {
  statusLine.textContent = text;
}

// A message that stays until the person acts (a new file, a control, OK).
function ShowMessage(text) {
  document.getElementById("message-text").textContent = text;
  messageBox.hidden = false;
}

function ClearMessage() {
  messageBox.hidden = true;
}

function ShowOverlay(text, { error = false, again = "" } = {}) {
  overlayText.textContent = text;
  overlay.classList.toggle("error", error);
  againButton.hidden = !again;
  againButton.textContent = again;
  overlay.hidden = false;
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

// A machine that waits for a key (or sits paused) sleeps until the page
// wakes it.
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

function FocusScreen() {
  canvas.focus({ preventScroll: true });
}

// Starts the program on `file` ({name, bytes, encoding}; null: the help
// pages) at the page's speed and, for tests, with a scripted key list.
async function StartRun(file, { keys = testKeys, focus = true } = {}) {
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
    lastFile = file;
  }
  runFile = file;
  SetPaused(false);
  overlay.hidden = true;
  const encoding = file !== null ? file.encoding : "";
  const shownEncoding = encoding ? ` (${kEncodings[encoding] || encoding})` : "";
  ShowStatus(file !== null ? `Typing ${file.name}${shownEncoding}` : "Help pages");
  UpdateControls();
  if (focus) FocusScreen();
  if (speaker !== null) speaker.Resume();
  const started = module.ccall("tw_run", "number", ["string", "string", "string", "string"],
                               [storedName, file !== null ? speed : "", keys, encoding],
                               { async: true });
  run = started.then((code) => {
    const message = module.UTF8ToString(module._tw_run_message());
    test.runs.push({ file: file !== null ? file.name : "", code, message });
    run = null;
    if (code !== 5) OnProgramEnded(file, code, message);
    return code;
  });
  UpdateControls();
  return run;
}

// The program has ended by itself: the page says so, offers to start
// again, and goes quiet (no frames, no sound device).
function OnProgramEnded(file, code, message) {
  runFile = null;
  SetPaused(false);
  UpdateControls();
  const again = file !== null ? `Type ${file.name} again` : "Show the help pages again";
  if (code === 2 && message) {
    ShowStatus(message);
    ShowOverlay(message, { error: true, again });
  } else {
    ShowStatus("The program has ended.");
    ShowOverlay("The program has ended. Drop or choose a file to type it.", { again });
  }
  // The last screen is drawn once more (as the program left it), then
  // nothing until the next run.
  RequestFrame();
  // The run's last samples are played.
  TakeSamples();
  if (speaker !== null) speaker.Suspend();
}

// A file from the file menu, a drop or a link: read whole (it is small
// enough), checked, and typed. Reading may fail (a folder, a file removed
// meanwhile): the message says so and nothing else changes.
async function TypeFile(fileObject, keys = testKeys) {
  const tooLarge = SizeRefusal(fileObject.name, fileObject.size);
  if (tooLarge) {
    ShowMessage(tooLarge);
    return null;
  }
  let bytes;
  try {
    bytes = new Uint8Array(await fileObject.arrayBuffer());
  } catch (error) {
    ShowMessage(`${fileObject.name} could not be read (is it a folder?); drop a text file`);
    return null;
  }
  return TypeBytes(fileObject.name, bytes, keys);
}

function TypeBytes(name, bytes, keys = testKeys, focus = true) {
  const encoding = EncodingOf(bytes, encodingMenu.value);
  const refusal = Refusal(name, bytes, encoding);
  if (refusal) {
    ShowMessage(refusal);
    return null;
  }
  return StartRun({ name, bytes, encoding }, { keys, focus });
}

// ---- The screen and the sound, each frame ----------------------------------

function FitCanvas() {
  FitScreen(stage, frameBox, canvas, picture.width, picture.height);
}

// Copies the rows of the frame that changed onto the canvas.
function DrawFrame(force) {
  const pixels = module._tw_frame(force ? 1 : 0);
  if (pixels === 0) return false;
  const width = module._tw_frame_width();
  const height = module._tw_frame_height();
  let top = module._tw_frame_dirty_top();
  let bottom = module._tw_frame_dirty_bottom();
  if (picture.width !== width || picture.height !== height || imageData === null) {
    picture.width = width;
    picture.height = height;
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

// The speaker's samples so far, to the sound. `nextMs`: how soon the
// machine hands more over (it sleeps that long; negative or left out: not
// before the page acts), so that short sleeps' samples are gathered into
// one sound buffer and nothing waits through a long one.
function TakeSamples(nextMs = -1) {
  const count = module._tw_take_samples();
  const nextS = nextMs >= 0 ? nextMs / 1000 : Infinity;
  if (count === 0) {
    speaker.Play(new Int16Array(0), nextS);
    return;
  }
  const pointer = module._tw_samples();
  const samples = new Int16Array(module.HEAP16.buffer, pointer, count).slice();
  if (testMode) test.batches.push(samples);
  speaker.Play(samples, nextS);
}

// The page draws on demand: when the program changed what the screen
// shows (the module asks), and when a blink that shows turns while a run
// goes on; an idle page takes no frames. A request from the running
// machine is drawn as soon as it sleeps, with whatever else it wrote
// meanwhile (a microtask runs once the machine's call has returned). No
// animation frame is asked for: it would cost a frame of the whole page.
let framePending = false;
let blinkTimer = 0;
let blinkDueMs = -1;  // when blinkTimer fires (the browser's time), -1 none

function RequestFrame() {
  if (framePending) return;
  framePending = true;
  queueMicrotask(OnFrameRequest);
}

function OnFrameRequest() {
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
  // The blink's timer is set anew only when the next blink moved: most
  // frames leave it where it was.
  const blinkMs = run !== null && !paused ? module._tw_ms_to_next_blink() : -1;
  const dueMs = blinkMs >= 0 ? performance.now() + blinkMs : -1;
  if (dueMs >= 0 && blinkDueMs >= 0 && Math.abs(dueMs - blinkDueMs) < 2) return;
  clearTimeout(blinkTimer);
  blinkDueMs = dueMs;
  if (blinkMs >= 0) {
    blinkTimer = setTimeout(() => {
      blinkDueMs = -1;
      RequestFrame();
    }, blinkMs);
  }
}

// ---- The controls ------------------------------------------------------------

// A key for the PC by its key-list name. While a file is typed, 1, 2 and 3
// set the program's speed, which the speed buttons then show.
function PressPcKey(name) {
  if (module === null || run === null) return;
  // A key for the PC is an act on it: a paused run goes on.
  if (paused) SetPaused(false);
  WithCString(name, (pointer) => module._tw_press_key(pointer));
  WakeMachine();
  const keySpeed = { 1: "s", 2: "m", 3: "f" }[name];
  if (keySpeed && runFile !== null) {
    speed = keySpeed;
    UpdateControls();
  }
}

function SetPaused(on) {
  paused = on && run !== null;
  if (module !== null) module._tw_set_paused(paused ? 1 : 0);
  if (!paused && module !== null) {
    WakeMachine();
    RequestFrame();
  }
  pauseButton.textContent = paused ? "Continue" : "Pause";
  pauseButton.setAttribute("aria-pressed", String(paused));
  if (paused) ShowStatus("Paused: the PC's clock stands still.");
  else if (run !== null) ShowStatus(runFile !== null ? `Typing ${runFile.name}` : "Help pages");
}

function UpdateControls() {
  const running = run !== null;
  for (const id of ["stop", "next", "pause"]) document.getElementById(id).disabled = !running;
  for (const button of document.querySelectorAll("[data-speed]")) {
    button.setAttribute("aria-pressed", String(button.dataset.speed === speed));
  }
  soundButton.textContent = speaker !== null && speaker.muted ? "Sound off" : "Sound on";
  soundButton.setAttribute("aria-pressed", String(!(speaker !== null && speaker.muted)));
}

// A control used with the pointer hands the keyboard back to the screen,
// so that the next key goes to the PC; from the keyboard, focus stays.
function OnControl(id, action) {
  document.getElementById(id).addEventListener("click", (event) => {
    StartSound();
    ClearMessage();
    action(event);
    if (event.detail > 0) FocusScreen();
  });
}

function InstallControls() {
  OnControl("stop", () => PressPcKey("ESC"));
  OnControl("next", () => PressPcKey("SPACE"));
  for (const button of document.querySelectorAll("[data-speed]")) {
    OnControl(button.id, () => {
      const key = { s: "1", m: "2", f: "3" }[button.dataset.speed];
      if (run !== null && runFile !== null) {
        PressPcKey(key);
      } else {
        speed = button.dataset.speed;
        UpdateControls();
      }
    });
  }
  OnControl("pause", () => SetPaused(!paused));
  OnControl("sound", () => {
    speaker.SetMuted(!speaker.muted);
    UpdateControls();
  });
  volumeSlider.addEventListener("input", () => speaker.SetVolume(volumeSlider.value / 100));
  OnControl("help-button", () => StartRun(null));
  OnControl("again", () => StartRun(lastFile));
  document.getElementById("message-close").addEventListener("click", ClearMessage);
  for (const [value, label] of Object.entries(kEncodings)) {
    encodingMenu.add(new Option(label, value));
  }
  encodingMenu.addEventListener("change", () => {
    ClearMessage();
    // The encoding is the file's reading: a file being typed starts over.
    if (runFile !== null) TypeBytes(runFile.name, runFile.bytes);
  });
}

// ---- Input -------------------------------------------------------------------

function StartSound() {
  if (speaker === null) return;
  if (speaker.context === null && !testMode) {
    // What was rendered before the sound could start is not played late.
    module._tw_take_samples();
  }
  speaker.Start();
  if (run !== null) speaker.Resume();
}

// Keys reach the PC only while its screen has focus, and only the keys a
// PC's keyboard would give it: Tab and the browser's keys stay the page's.
function OnScreenKeyDown(event) {
  const name = PcKeyName(event);
  if (name === null) return;
  event.preventDefault();
  PressPcKey(name);
}

// The first file of a drop (a folder is no file); more than one says that
// one at a time is typed.
function OnDrop(event) {
  event.preventDefault();
  document.body.classList.remove("dragging");
  StartSound();
  ClearMessage();
  const transfer = event.dataTransfer;
  if (!transfer || transfer.files.length === 0) {
    ShowMessage("Nothing to type was dropped: drop a text file");
    return;
  }
  const file = transfer.files[0];
  const item = transfer.items && transfer.items[0];
  const entry = item && item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
  if (entry && entry.isDirectory) {
    ShowMessage(`${file.name} is a folder; drop a text file`);
    return;
  }
  if (transfer.files.length > 1) {
    const others = transfer.files.length - 1;
    ShowMessage(`One file at a time is typed: ${file.name}, not the other ` +
                (others === 1 ? "one" : `${others}`));
  }
  TypeFile(file);
}

function InstallInput() {
  canvas.addEventListener("keydown", OnScreenKeyDown);
  // The focus ring shows on the screen whenever it takes keys, a click's
  // focus too.
  canvas.addEventListener("focus", () => canvas.classList.add("focused"));
  canvas.addEventListener("blur", () => canvas.classList.remove("focused"));
  document.addEventListener("keydown", StartSound);
  document.addEventListener("pointerdown", StartSound);
  fileInput.addEventListener("change", () => {
    StartSound();
    ClearMessage();
    if (fileInput.files.length > 0) TypeFile(fileInput.files[0]);
    fileInput.value = "";
  });
  // A file may be dropped anywhere on the page.
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    document.body.classList.add("dragging");
  }, true);
  document.addEventListener("dragleave", (event) => {
    if (event.relatedTarget === null) document.body.classList.remove("dragging");
  }, true);
  document.addEventListener("drop", OnDrop, true);
  new ResizeObserver(FitCanvas).observe(stage);
  window.addEventListener("resize", FitCanvas);
}

// ---- A link that types a file --------------------------------------------------

// ?url=URL fetches a text file (from this page's server, or one that
// allows it) and types it; #text=... types the text the link holds.
async function TypeLinkedText() {
  const hashText = new URLSearchParams(location.hash.slice(1)).get("text");
  if (hashText !== null) {
    return TypeBytes("text.txt", new TextEncoder().encode(hashText), testKeys, !embedded) !== null;
  }
  const url = params.get("url");
  if (url === null) return false;
  let address;
  try {
    address = new URL(url, location.href);
  } catch (error) {
    ShowMessage(`The link's url=${url} is no address`);
    return false;
  }
  const name = decodeURIComponent(address.pathname.split("/").pop()) || "file.txt";
  ShowStatus(`Fetching ${name}\u2026`);
  try {
    const response = await fetch(address);
    if (!response.ok) throw new Error(`the server answers ${response.status}`);
    const declared = Number(response.headers.get("Content-Length") || 0);
    const tooLarge = SizeRefusal(name, declared);
    if (tooLarge) throw new Error(tooLarge);
    const bytes = new Uint8Array(await response.arrayBuffer());
    return TypeBytes(name, bytes, testKeys, !embedded) !== null;
  } catch (error) {
    const why = error instanceof TypeError
      ? "it cannot be reached, or its server does not allow this page to read it"
      : error.message;
    ShowStatus("");
    ShowMessage(`${address.href} is not typed: ${why}`);
    return false;
  }
}

// ---- The test hook -----------------------------------------------------------

// What the browser tests read back. `painted()` is the screen the canvas
// shows (captured when it was drawn); `canvasMatchesFrame()` says the
// screen's canvas shows exactly the frame renderer's pixels of it (read
// back from what the page displays, through a scratch canvas).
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
  status: () => ({ text: statusLine.textContent, message: messageBox.hidden ? "" :
    document.getElementById("message-text").textContent }),
  simulatedMs: () => module._tw_simulated_ms(),
  knowsEncoding: (name) => WithCString(name, (pointer) => module._tw_knows_encoding(pointer)) === 1,
  typeBytes: (name, bytes, keys = "") => TypeFile(new File([bytes], name), keys),
  help: (keys = "") => StartRun(null, { keys }),
  canvasMatchesFrame: () => {
    const pixels = module._tw_last_frame();
    const frame = module.HEAPU8.subarray(pixels, pixels + picture.width * picture.height * 4);
    const scratch = document.createElement("canvas");
    scratch.width = picture.width;
    scratch.height = picture.height;
    const scratch2d = scratch.getContext("2d", { willReadFrequently: true });
    scratch2d.drawImage(canvas, 0, 0);
    const shown = scratch2d.getImageData(0, 0, picture.width, picture.height).data;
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

function LoadScript(src) {
  return new Promise((resolve, reject) => {
    const script = document.createElement("script");
    script.src = src;
    script.onload = resolve;
    script.onerror = () => reject(new Error(`${src} did not load`));
    document.body.appendChild(script);
  });
}

async function Start() {
  FitCanvas();
  UpdateControls();
  if (location.protocol === "file:") {
    // Browsers do not let a page opened from a file load WebAssembly.
    const text = "This page must come from a web server, not from a file: " +
                 "run scripts/web-serve, or put the folder on any web server.";
    ShowOverlay(text, { error: true });
    ShowStatus(text);
    return;
  }
  ShowStatus("Loading the PC\u2026");
  try {
    await LoadScript("tickwave.js");
    module = await TickwaveModule({
      onAbort: (what) => ShowOverlay(`The PC stopped: ${what}`, { error: true }),
    });
  } catch (error) {
    const text = `The PC could not be loaded (${error.message || error}); reload to try again.`;
    ShowOverlay(text, { error: true });
    ShowStatus(text);
    return;
  }
  module.FS.mkdirTree(module.UTF8ToString(module._tw_drive_directory()));
  speaker = new SpeakerOut(module._tw_sample_rate_hz());
  module.tickwaveRequestFrame = RequestFrame;
  // The machine hands its speaker's samples over each time it sleeps.
  module.tickwaveTakeSamples = TakeSamples;
  InstallControls();
  InstallInput();
  overlay.hidden = true;
  ShowStatus("");
  if (!embedded) FocusScreen();
  if ("serviceWorker" in navigator) {
    navigator.serviceWorker.register("sw.js").catch(() => {});
  }
  // Without a file the program shows its help pages.
  if (!(await TypeLinkedText())) StartRun(null, { focus: !embedded });
}

window.tickwave.ready = Start();
