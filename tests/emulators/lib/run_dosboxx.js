// One scenario in DOSBox-X, the WebAssembly build of the npm package
// `emulators` run in Node through its dosboxXNode entry.
//
// What it takes in Node: emulators.pathPrefix pointing at the package's
// dist/ folder; a global ImageData (screenshots build one); file contents
// as fresh Uint8Array copies (a pooled Buffer would hand over its whole
// pool, shifting the file); and an end marker echoed after the program,
// since the emulator keeps running after DOS's `exit`. About one boot in
// several hundred dies with a WebAssembly trap: such a run is tried once
// more.
"use strict";

const path = require("path");
const { DosRunFiles, kEndMarker } = require("./dos_run_dir");
const { ParseDriverOutput } = require("./driver_output");

const kDist = path.join(__dirname, "..", "node_modules", "emulators", "dist") + path.sep;
const kTimeoutMs = 120000;

let emulators = null;
function Emulators() {
  if (emulators === null) {
    if (typeof globalThis.ImageData === "undefined") {
      globalThis.ImageData = class ImageData {
        constructor(data, width, height) {
          this.data = data;
          this.width = width;
          this.height = height;
        }
      };
    }
    require(path.join(kDist, "emulators.js"));
    emulators = globalThis.emulators;
    emulators.pathPrefix = kDist;
  }
  return emulators;
}

function DosboxXConfig(host, adapter) {
  return [
    "[sdl]", "autolock=false", "",
    "[dosbox]", `machine=${adapter === "ega" ? "ega" : "svga_s3"}`, "memsize=16", "",
    "[cpu]", "core=normal", "cputype=386", "cycles=fixed 20000", "",
    "[dos]", host === "lfn" ? "lfn=true" : "lfn=false", host === "lfn" ? "ver=7.1" : "ver=5.0", "",
    "[autoexec]", "mount c .", "c:", "RUN.BAT", "",
  ].join("\n");
}

class WasmTrap extends Error {}

// A trap can also surface outside the emulator's own messages, as an
// uncaught exception of the process: it ends the run in progress. One
// while no run is in progress comes from an emulator already finished
// with (its teardown), and is only noted.
const kTrapPattern = /RuntimeError|unreachable|memory access out of bounds/;
let endRunInProgress = null;
function OnStrayError(error) {
  const text = String(error?.stack ?? error);
  if (kTrapPattern.test(text)) {
    const firstLine = text.split("\n")[0];
    if (endRunInProgress) {
      endRunInProgress(new WasmTrap(`DOSBox-X trapped: ${firstLine}`));
    } else {
      console.log(`a finished DOSBox-X trapped (${firstLine}); ignored`);
    }
    return;
  }
  console.error(text);
  process.exit(2);
}
process.on("uncaughtException", OnStrayError);
process.on("unhandledRejection", OnStrayError);

// Runs once; `onFrame(ci)` is called about every 200 ms while it runs.
async function RunOnce(scenario, dosDir, onFrame) {
  const init = [DosboxXConfig(scenario.host, scenario.adapter)];
  for (const file of DosRunFiles(scenario, dosDir)) {
    init.push({ path: file.name, contents: new Uint8Array(file.data) });
  }
  const ci = await Emulators().dosboxXNode(init);
  let stdout = "";
  let trapped = false;
  try {
    await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`DOSBox-X: no end marker in ${kTimeoutMs} ms`)), kTimeoutMs);
      const poll = onFrame ? setInterval(() => onFrame(ci), 200) : null;
      const finish = (error) => {
        clearTimeout(timer);
        if (poll) clearInterval(poll);
        error ? reject(error) : resolve();
      };
      ci.events().onStdout((message) => {
        stdout += message;
        if (stdout.includes(kEndMarker)) finish();
      });
      ci.events().onMessage((type, ...args) => {
        const text = args.map(String).join(" ");
        if (kTrapPattern.test(text)) {
          trapped = true;
          finish(new WasmTrap(`DOSBox-X trapped: ${text}`));
        }
      });
      ci.events().onExit(() => finish(trapped ? new WasmTrap("DOSBox-X trapped") : new Error("DOSBox-X exited early")));
    });
    const result = ParseDriverOutput(await ci.fsReadFile("TWDRIVE.OUT"));
    result.contents = {};
    for (const name of Object.keys(scenario.files ?? {})) {
      try {
        result.contents[name.toUpperCase()] = Buffer.from(await ci.fsReadFile(name));
      } catch {
        // The file is gone; the comparison reports it.
      }
    }
    return result;
  } finally {
    await ci.exit().catch(() => {});
  }
}

// Runs `runOnce` (which boots DOSBox-X), and once more should the first
// boot trap.
async function WithOneRetryOnTrap(runOnce) {
  for (let attempt = 1; ; ++attempt) {
    try {
      return await new Promise((resolve, reject) => {
        endRunInProgress = reject;
        runOnce().then(resolve, reject);
      });
    } catch (error) {
      if (!(error instanceof WasmTrap) || attempt === 2) throw error;
      console.log(`${error.message}; running once more`);
    } finally {
      endRunInProgress = null;
    }
  }
}

async function RunDosboxX(scenario, dosDir, onFrame) {
  return WithOneRetryOnTrap(() => RunOnce(scenario, dosDir, onFrame));
}

module.exports = { RunDosboxX, Emulators, WithOneRetryOnTrap };
