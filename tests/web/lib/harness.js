// What the browser tests and the page's benchmark share: the page served
// on localhost and opened in Debian's chromium (headless, through
// playwright-core), the headless Linux run of the same file and keys, and
// the WAV file's samples.
"use strict";

const { execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { ServeFolder } = require("./static_server");

// playwright-core from tests/web/node_modules, installed there (npm ci,
// as scripts/install-deps.sh does) by the first script that needs it.
function Playwright() {
  try {
    return require("playwright-core");
  } catch (error) {
    if (error.code !== "MODULE_NOT_FOUND") throw error;
    console.error("playwright-core is missing: installing it in tests/web (npm ci)");
    execFileSync("npm", ["ci", "--no-audit", "--no-fund", "--loglevel=error"],
                 { cwd: path.join(__dirname, ".."), stdio: "inherit" });
    return require("playwright-core");
  }
}
const { chromium } = Playwright();

function FindChromium() {
  for (const candidate of [process.env.TICKWAVE_CHROMIUM, "/usr/bin/chromium",
                           "/usr/bin/chromium-browser"]) {
    if (candidate && fs.existsSync(candidate)) return candidate;
  }
  throw new Error("no chromium found (scripts/install-deps.sh installs Debian's chromium)");
}

// The page at `query` ("?test" and the like) in a fresh headless browser.
// Every console error and uncaught exception is collected in `errors`.
// `extra` (URL path to Buffer) is served beside the site; `device` is
// playwright's context options (a phone's viewport, touch).
async function OpenPage(site, query = "?test", { extra = {}, device = {}, path: at = "/" } = {}) {
  const server = await ServeFolder(site, { extra });
  const browser = await chromium.launch({
    executablePath: FindChromium(),
    args: ["--no-sandbox", "--autoplay-policy=no-user-gesture-required"],
  });
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, ...device });
  const page = await context.newPage();
  const errors = [];
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(`console: ${message.text()}`);
  });
  page.on("pageerror", (error) => errors.push(`page: ${error.message}`));
  const origin = `http://127.0.0.1:${server.address().port}`;
  await page.goto(`${origin}${at}${query}`);
  if (at === "/") await page.evaluate(() => window.tickwave.ready);
  return {
    page,
    errors,
    server,
    origin,
    async close() {
      await browser.close();
      if (server.listening) server.close();
    },
  };
}

// Drops a file on the page's screen as a person would: a drop event whose
// DataTransfer holds it.
async function DropFile(page, name, bytes) {
  const transfer = await page.evaluateHandle(({ name, data }) => {
    const dt = new DataTransfer();
    dt.items.add(new File([new Uint8Array(data)], name));
    return dt;
  }, { name, data: Array.from(bytes) });
  await page.dispatchEvent("#stage", "drop", { dataTransfer: transfer });
}

// Waits until the page's run of `file` ("" the help pages) has ended; its
// exit code and message.
async function RunEnd(page, file, timeoutMs = 60000) {
  const handle = await page.waitForFunction(
    (name) => window.tickwave.runs().find((run) => run.file === name), file,
    { timeout: timeoutMs, polling: 50 });
  return handle.jsonValue();
}

// The headless Linux run of `name` (holding `bytes`, "" for none: the help
// pages) with `keys`, `speed` and `encoding`: its screens and its WAV
// samples.
function LinuxRun(tickwave, { name = "", bytes = null, keys = "", speed = "", encoding = "" }) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tickwave-web-"));
  try {
    const work = path.join(dir, "work");
    fs.mkdirSync(work);
    if (name) fs.writeFileSync(path.join(work, name), bytes);
    const args = ["--headless", `--keys=${keys}`, `--screens=${path.join(dir, "screens")}`,
                  `--wav=${path.join(dir, "run.wav")}`];
    if (encoding) args.push(`--encoding=${encoding}`);
    if (name) args.push(name);
    if (name && speed) args.push(speed);
    let code = 0;
    try {
      execFileSync(tickwave, args, { cwd: work, stdio: ["ignore", "ignore", "pipe"] });
    } catch (error) {
      if (typeof error.status !== "number") throw error;
      code = error.status;
    }
    const screenDir = path.join(dir, "screens");
    const screens = fs.readdirSync(screenDir).filter((f) => f.endsWith(".json")).sort()
      .map((f) => JSON.parse(fs.readFileSync(path.join(screenDir, f), "utf8")));
    return { code, screens, samples: WavSamples(fs.readFileSync(path.join(dir, "run.wav"))) };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The 16-bit mono samples of a WAV file's data chunk.
function WavSamples(wav) {
  let at = 12;
  while (at + 8 <= wav.length) {
    const id = wav.toString("ascii", at, at + 4);
    const size = wav.readUInt32LE(at + 4);
    if (id === "data") {
      const samples = new Int16Array(Math.floor(size / 2));
      for (let i = 0; i < samples.length; ++i) samples[i] = wav.readInt16LE(at + 8 + 2 * i);
      return samples;
    }
    at += 8 + size + (size & 1);
  }
  throw new Error("the WAV file has no data chunk");
}

// Where two screens differ, cell by cell ("" when they are the same):
// mode, rows, cursor, every character and every attribute.
function ScreenDifference(expected, actual, label) {
  for (const field of ["mode", "rows"]) {
    if (expected[field] !== actual[field]) {
      return `${label}: ${field} ${actual[field]}, Linux ${expected[field]}`;
    }
  }
  const cursor = JSON.stringify(actual.cursor);
  if (cursor !== JSON.stringify(expected.cursor)) {
    return `${label}: cursor ${cursor}, Linux ${JSON.stringify(expected.cursor)}`;
  }
  for (let row = 0; row < expected.rows; ++row) {
    const want = Array.from(expected.text[row]);
    const got = Array.from(actual.text[row]);
    for (let col = 0; col < want.length; ++col) {
      if (want[col] !== got[col]) {
        return `${label}: row ${row} col ${col} shows '${got[col]}', Linux '${want[col]}'\n` +
               `  page:  ${actual.text[row]}\n  Linux: ${expected.text[row]}`;
      }
    }
    if (expected.attr[row] !== actual.attr[row]) {
      return `${label}: row ${row} attributes ${actual.attr[row]}, Linux ${expected.attr[row]}`;
    }
  }
  return "";
}

module.exports = { OpenPage, DropFile, RunEnd, LinuxRun, WavSamples, ScreenDifference };
