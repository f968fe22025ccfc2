#!/usr/bin/env node
// The web page's pacing at each speed, in Debian's chromium (headless):
// the share of a core the page's main thread takes (the browser's
// performance timeline: the TaskDuration of Performance.getMetrics), the
// share its renderer process, all renderers (the browser's own interface
// has one too) and the whole browser take (the processes' CPU time,
// SystemInfo.getProcessInfo), how
// late a byte is drawn (from the simulated time of the write, in the
// browser's time, to the frame that shows it), and how far simulated time
// drifts from the browser's clock; then the same shares on an idle help
// page and after the program has ended. Prints figures, asserts nothing.
//   scripts/web-build && node bench/bench_web_page.js [--site=build-web/site] [--seconds=15]
//     [--speeds=s,m,f] [--idle=yes|no] [--repeat=1] [--sound=on|off]
"use strict";

const fs = require("fs");
const path = require("path");
const root = path.resolve(__dirname, "..");
const { OpenPage } = require(path.join(root, "tests/web/lib/harness"));

const options = Object.fromEntries(process.argv.slice(2).map((arg) => {
  const [key, ...value] = arg.replace(/^--/, "").split("=");
  return [key, value.join("=")];
}));
const site = path.resolve(options.site || path.join(root, "build-web/site"));
const seconds = Number(options.seconds || 15);
const kFrameMs = 1000 / 60;

// More text than the fast speed types in the time measured.
const text = "The quick brown fox jumps over the lazy dog.\n".repeat(800);

// The least-squares slope of y over x.
function Slope(pairs) {
  const n = pairs.length;
  const mx = pairs.reduce((sum, [x]) => sum + x, 0) / n;
  const my = pairs.reduce((sum, [, y]) => sum + y, 0) / n;
  let sxy = 0;
  let sxx = 0;
  for (const [x, y] of pairs) {
    sxy += (x - mx) * (y - my);
    sxx += (x - mx) * (x - mx);
  }
  return sxy / sxx;
}

function Percentile(values, fraction) {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(fraction * sorted.length))];
}

// Whether process `pid` is a renderer of the browser's own interface (its
// omnibox popup and the like, which the headless browser keeps too): not
// the page's, though it wakes now and then. Linux's /proc tells.
const browserUiRenderers = new Map();
function IsBrowserUiRenderer(pid) {
  if (!browserUiRenderers.has(pid)) {
    let ui = false;
    try {
      ui = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0").includes("--top-chrome-webui");
    } catch (error) {
      // A process that has gone away counts as the page's.
    }
    browserUiRenderers.set(pid, ui);
  }
  return browserUiRenderers.get(pid);
}

// CPU seconds so far of the page's renderer process (every renderer but
// the browser's own interface's), of all renderers, and of all of the
// browser's processes.
async function ProcessCpuS(browserCdp) {
  const { processInfo } = await browserCdp.send("SystemInfo.getProcessInfo");
  let page = 0;
  let renderers = 0;
  let all = 0;
  for (const process of processInfo) {
    all += process.cpuTime;
    if (process.type !== "renderer") continue;
    renderers += process.cpuTime;
    if (!IsBrowserUiRenderer(process.id)) page += process.cpuTime;
  }
  return { page, renderers, all };
}

async function Cdp(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable", { timeDomain: "threadTicks" });
  const browserCdp = await page.context().browser().newBrowserCDPSession();
  const sample = async () => ({
    metrics: Object.fromEntries(
      (await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value])),
    processes: await ProcessCpuS(browserCdp),
    wallMs: Date.now(),
  });
  return sample;
}

// The shares of a core between two samples: the main thread's tasks, the
// renderer process, the whole browser.
function Shares(before, after) {
  const wallS = (after.wallMs - before.wallMs) / 1000;
  const share = (s) => (s / wallS * 100).toFixed(2);
  return `main thread ${share(after.metrics.TaskDuration - before.metrics.TaskDuration)} %, ` +
         `renderer process ${share(after.processes.page - before.processes.page)} % ` +
         `(all renderers ${share(after.processes.renderers - before.processes.renderers)} %), ` +
         `whole browser ${share(after.processes.all - before.processes.all)} % of a core`;
}

// The page doing nothing but wait: on its help pages, or (with a file run
// ended by scripted keys) after the program has ended.
async function MeasureIdle(label, afterEnd) {
  const session = await OpenPage(site, "");
  try {
    const { page } = session;
    const sample = await Cdp(page);
    await page.click("#screen");
    if (afterEnd) {
      await page.evaluate(() => window.tickwave.typeBytes(
        "short.txt", new TextEncoder().encode("Short.\n"), "ESC@5,SPACE"));
      await page.waitForFunction(() => window.tickwave.runs().some((r) => r.file === "short.txt"),
                                 null, { polling: 100 });
    }
    await page.waitForTimeout(1000);
    const before = await sample();
    await page.waitForTimeout(Math.min(seconds, 10) * 1000);
    const after = await sample();
    console.log(`${label}: ${Shares(before, after)}`);
  } finally {
    await session.close();
  }
}

async function Measure(speed) {
  const session = await OpenPage(site, "");
  try {
    const { page } = session;
    const sample = await Cdp(page);
    if (await page.$("select#speed")) await page.selectOption("#speed", speed);
    else await page.click(`#speed-${speed}`);
    await page.click("#screen");  // a gesture: the sound starts and is rendered and queued
    // Sound off: what the picture and the machine cost without the audio device.
    if (options.sound === "off") await page.click("#sound");
    await page.evaluate((t) => { window.tickwave.typeBytes("fox.txt", new TextEncoder().encode(t)); },
                        text);
    // Past the start pause, then a clean sheet.
    await page.waitForFunction(() => window.tickwave.simulatedMs() > 1500, null, { polling: 50 });
    // Simulated time against the browser's clock every 100 ms: the slope
    // of the line through them is the pace (a single pair would carry the
    // up to a tick that the machine runs ahead between two sleeps).
    const start = await page.evaluate(() => {
      window.tickwave.stats.lateMs.length = 0;
      window.tickwave.stats.frames = 0;
      window.clockPairs = [];
      window.clockTimer = setInterval(() => {
        window.clockPairs.push([performance.now(), window.tickwave.simulatedMs()]);
      }, 100);
      return { wallMs: performance.now() };
    });
    const before = await sample();
    await page.waitForTimeout(seconds * 1000);
    const after = await sample();
    const end = await page.evaluate(() => ({
      wallMs: performance.now(),
      pairs: (clearInterval(window.clockTimer), window.clockPairs),
      lateMs: window.tickwave.stats.lateMs.slice(),
      frames: window.tickwave.stats.frames,
      running: window.tickwave.running(),
    }));
    const wallS = (end.wallMs - start.wallMs) / 1000;
    const script = (after.metrics.ScriptDuration - before.metrics.ScriptDuration) / wallS * 100;
    const drift = (Slope(end.pairs) - 1) * 100;
    const late = end.lateMs;
    const overFrame = late.filter((ms) => ms > kFrameMs).length;
    console.log(
      `${speed}: ${Shares(before, after)} (script ${script.toFixed(2)} %), ` +
      `drift ${drift >= 0 ? "+" : ""}${drift.toFixed(3)} %, ` +
      `${late.length} frames with new writes (${(end.frames / wallS).toFixed(1)} drawn/s): ` +
      `lateness median ${Percentile(late, 0.5).toFixed(1)} ms, ` +
      `99th ${Percentile(late, 0.99).toFixed(1)} ms, max ${Math.max(...late).toFixed(1)} ms, ` +
      `${overFrame} more than a frame (${kFrameMs.toFixed(1)} ms) late` +
      (end.running ? "" : "  [the run ended early]"));
  } finally {
    await session.close();
  }
}

(async () => {
  console.log(`the page in headless chromium, ${seconds} s of typing a speed`);
  // The machine may be shared: repeated figures show how much they vary.
  for (let round = 0; round < Number(options.repeat || 1); ++round) {
    for (const speed of (options.speeds || "s,m,f").split(",")) await Measure(speed);
    if (options.idle === "no") continue;
    await MeasureIdle("idle help page", false);
    await MeasureIdle("after the program ended", true);
  }
})().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
