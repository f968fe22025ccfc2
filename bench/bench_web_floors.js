#!/usr/bin/env node
// What the browser spends, with nothing of the PC in the page, on the ways
// a picture and a sound can reach it 18 times a second (as the page at
// the middle speed): bare pages (web_floors/floor.html) in Debian's
// chromium, headless as the browser tests run it, each measured for a
// while: the share of a core its renderer process, the GPU process, the
// audio service and the whole browser take. Prints figures, asserts
// nothing; what the page's own benchmark (bench_web_page.js) measures
// stands above these floors.
//   node bench/bench_web_floors.js [--seconds=12] [--repeat=1]
"use strict";

const path = require("path");
const { OpenPage } = require(path.resolve(__dirname, "../tests/web/lib/harness"));

const options = Object.fromEntries(process.argv.slice(2).map((arg) => {
  const [key, ...value] = arg.replace(/^--/, "").split("=");
  return [key, value.join("=")];
}));
const seconds = Number(options.seconds || 12);

const kCases = [
  ["a timer alone", "picture=none"],
  ["picture: OffscreenCanvas 2D, a row put", "picture=offscreen"],
  ["picture: canvas 2D on the page, a row put", "picture=canvas"],
  ["picture: DOM text rows, a row rewritten", "picture=dom"],
  ["picture: WebGL, a row's texture", "picture=webgl"],
  ["sound: a running context, 10 ms output", "rate=0&sound=context&latency=0.01"],
  ["sound: a running context, 46 ms output", "rate=0&sound=context&latency=0.05"],
  ["sound: a buffer a tick, 10 ms output", "sound=buffers&latency=0.01"],
  ["sound: a buffer a tick, 46 ms output", "sound=buffers&latency=0.05"],
  ["sound: a buffer per 2 ticks, 46 ms output", "sound=buffers&gather=2&latency=0.05"],
  ["sound: a buffer per 4 ticks, 46 ms output", "sound=buffers&gather=4&latency=0.05"],
  ["sound: an AudioWorklet fed a tick, 46 ms output", "sound=worklet&latency=0.05"],
  ["both: OffscreenCanvas, a buffer per 2 ticks, 46 ms", "picture=offscreen&sound=buffers&gather=2&latency=0.05"],
];

async function CpuS(browserCdp) {
  const { processInfo } = await browserCdp.send("SystemInfo.getProcessInfo");
  const byType = { all: 0 };
  for (const process of processInfo) {
    byType[process.type] = (byType[process.type] || 0) + process.cpuTime;
    byType.all += process.cpuTime;
  }
  return byType;
}

async function Measure(label, query) {
  const session = await OpenPage(__dirname, `?${query}`, { path: "/web_floors/floor.html" });
  try {
    const browserCdp = await session.page.context().browser().newBrowserCDPSession();
    await session.page.waitForTimeout(1500);
    const before = await CpuS(browserCdp);
    const startMs = Date.now();
    await session.page.waitForTimeout(seconds * 1000);
    const after = await CpuS(browserCdp);
    const wallS = (Date.now() - startMs) / 1000;
    const share = (type) => (((after[type] || 0) - (before[type] || 0)) / wallS * 100).toFixed(2);
    console.log(`${label.padEnd(52)} renderer ${share("renderer")} %, GPU ${share("GPU")} %, ` +
                `audio ${share("audio.mojom.AudioService")} %, whole browser ${share("all")} %`);
  } finally {
    await session.close();
  }
}

(async () => {
  console.log(`bare pages in headless chromium, ${seconds} s each, 18 ticks a second`);
  for (let round = 0; round < Number(options.repeat || 1); ++round) {
    for (const [label, query] of kCases) await Measure(label, query);
  }
})().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
