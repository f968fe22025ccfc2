#!/usr/bin/env node
// The page in a real browser (Debian's chromium, headless), one whole run
// a case, held against the headless Linux run of the same file and keys:
//   node browser_tests.js --list
//   node browser_tests.js --case=NAME --site=build-web/site --tickwave=build/tickwave
"use strict";

const assert = require("assert/strict");
const path = require("path");
const { OpenPage, DropFile, RunEnd, LinuxRun, ScreenDifference } = require("./lib/harness");

// A short text with a bare line feed, a tab, UTF-8 and CR LF, as people's
// files hold them.
const kShortText = Buffer.from("Hello, PC!\nSecond line\twith a tab.\r\nCaf\u00e9 \u2500\u2500 end.\n");

// Every screen the page shows at a wait for a key, and its last, equal to
// Linux's cell for cell, at the same timer tick.
function AssertSameScreens(linux, page) {
  assert.equal(page.length, linux.screens.length,
               `the page waited for a key ${page.length - 1} times, Linux ${linux.screens.length - 1}`);
  for (let i = 0; i < page.length; ++i) {
    const difference = ScreenDifference(linux.screens[i], page[i], `screen ${i + 1}`);
    assert.equal(difference, "", difference);
    assert.equal(page[i].tick, linux.screens[i].tick, `screen ${i + 1}: timer tick`);
  }
}

async function ScreenShown(page) {
  return page.evaluate(() => window.tickwave.painted());
}

// Waits until the canvas shows `expected` (cell for cell) or fails with
// the last difference.
async function WaitForScreen(page, expected, label, timeoutMs = 15000) {
  const until = Date.now() + timeoutMs;
  let difference = "nothing drawn";
  while (Date.now() < until) {
    const shown = await ScreenShown(page);
    if (shown) {
      difference = ScreenDifference(expected, shown, label);
      if (!difference) return;
    }
    await page.waitForTimeout(50);
  }
  assert.fail(difference);
}

const kCases = {
  // The page loads with no console error and shows the help pages; space
  // turns them, on the canvas as on Linux.
  async help_pages_on_load({ site, tickwave }) {
    const linux = LinuxRun(tickwave, { keys: "SPACE,SPACE" });
    const session = await OpenPage(site, "?test");
    try {
      const { page, errors } = session;
      await WaitForScreen(page, linux.screens[0], "help page 1");
      assert.ok(await page.evaluate(() => window.tickwave.canvasMatchesFrame()),
                "the canvas holds the frame renderer's pixels");
      await page.keyboard.press("Space");
      await WaitForScreen(page, linux.screens[1], "help page 2");
      await page.keyboard.press("Space");
      const end = await RunEnd(page, "");
      assert.equal(end.code, linux.code);
      await WaitForScreen(page, linux.screens[2], "the last screen");
      assert.deepEqual(errors, []);
    } finally {
      await session.close();
    }
  },

  // A dropped file at the fast speed, with 1, 2, 3 and ESC at set ticks and
  // a key for the farewell screen: every screen and every sample as Linux.
  async dropped_file_matches_linux({ site, tickwave }) {
    const keys = "1@22,2@30,3@40,ESC@50,SPACE";
    const linux = LinuxRun(tickwave, { name: "notes.txt", bytes: kShortText, keys, speed: "f" });
    const session = await OpenPage(site, `?test&keys=${encodeURIComponent(keys)}`);
    try {
      const { page, errors } = session;
      await page.selectOption("#speed", "f");
      await page.evaluate(() => window.tickwave.clearSamples());
      await DropFile(page, "notes.txt", kShortText);
      const end = await RunEnd(page, "notes.txt");
      assert.equal(end.code, linux.code);
      AssertSameScreens(linux, await page.evaluate(() => window.tickwave.keyWaitScreens()));
      const last = linux.screens[linux.screens.length - 1];
      await WaitForScreen(page, last, "the farewell screen");
      assert.ok(last.text.some((row) => row.includes("Bye!")), "Linux's last screen says Bye!");
      // After a run of frames copied row by row, the canvas is the frame.
      assert.ok(await page.evaluate(() => window.tickwave.canvasMatchesFrame()),
                "the canvas holds the frame renderer's pixels");

      // The speaker: the samples the page queued, and what an offline Web
      // Audio context makes of them, against the WAV file.
      await page.waitForTimeout(200);  // the last frame's samples taken
      const samples = await page.evaluate(() => window.tickwave.samples());
      assert.equal(samples.length, linux.samples.length, "sample count");
      let differing = 0;
      for (let i = 0; i < samples.length; ++i) if (samples[i] !== linux.samples[i]) ++differing;
      assert.equal(differing, 0, "samples that differ from the WAV file");
      const rendered = await page.evaluate(() => window.tickwave.renderOffline());
      let worst = 0;
      for (let i = 0; i < linux.samples.length; ++i) {
        worst = Math.max(worst, Math.abs(rendered[i] - linux.samples[i] / 32768));
      }
      assert.ok(worst < 1e-3, `Web Audio's rendering differs from the WAV by up to ${worst}`);
      assert.ok(linux.samples.some((s) => Math.abs(s) > 1000), "the run is not silent");
      assert.deepEqual(errors, []);
    } finally {
      await session.close();
    }
  },
};

// Characters on the screen now (the typing screen's non-blank cells).
async function TypedCount(page) {
  const shown = await ScreenShown(page);
  return shown ? shown.text.join("").replace(/ /g, "").length : 0;
}

// How many characters the page types in `ms` of the browser's time.
async function TypingRate(page, ms) {
  const before = await TypedCount(page);
  await page.waitForTimeout(ms);
  return ((await TypedCount(page)) - before) * 1000 / ms;
}

kCases.keys_act_live = async ({ site, tickwave }) => {
  // Enough text that no speed reaches its end within the test.
  const text = Buffer.from("The quick brown fox jumps over the lazy dog. ".repeat(200));
  const linux = LinuxRun(tickwave, { name: "fox.txt", bytes: text, keys: "ESC@40,SPACE", speed: "s" });
  const session = await OpenPage(site, "?test");
  try {
    const { page, errors } = session;
    await page.selectOption("#speed", "s");
    assert.equal(await page.evaluate(() => window.tickwave.audio()), "none",
                 "no sound before a gesture");
    await DropFile(page, "fox.txt", text);
    assert.equal(await page.evaluate(() => window.tickwave.audio()), "running",
                 "the drop starts the sound");
    await page.waitForFunction(() => window.tickwave.simulatedMs() > 1500, null, { polling: 50 });
    await page.focus("#screen");
    // Real key presses, in the browser's time: about 9, 18 and 90
    // characters a second. The margins are wide: the machine is shared.
    const slow = await TypingRate(page, 1500);
    await page.keyboard.press("3");
    await page.waitForTimeout(200);
    const fast = await TypingRate(page, 1000);
    await page.keyboard.press("2");
    await page.waitForTimeout(200);
    const middle = await TypingRate(page, 1500);
    await page.keyboard.press("1");
    await page.waitForTimeout(200);
    const slowAgain = await TypingRate(page, 1500);
    const rates = `slow ${slow}, fast ${fast}, middle ${middle}, slow again ${slowAgain} a second`;
    assert.ok(slow > 4 && slow < 14, rates);
    assert.ok(middle > 10 && middle < 26, rates);
    assert.ok(fast > 40, rates);
    assert.ok(slowAgain > 4 && slowAgain < 14, rates);

    // ESC ends the typing: the farewell screen's prompt, as Linux shows it
    // after its ESC, then any key and "Bye!".
    await page.keyboard.press("Escape");
    const prompt = linux.screens[0];
    const promptRow = prompt.text.findIndex((row, i) => i > prompt.cursor.row - 3 && row.trim());
    await page.waitForFunction((row) => {
      const shown = window.tickwave.painted();
      return shown && shown.text.some((line) => line === row);
    }, prompt.text[promptRow], { timeout: 10000, polling: 50 });
    await page.keyboard.press("x");
    const end = await RunEnd(page, "fox.txt");
    assert.equal(end.code, linux.code);
    await WaitForScreen(page, linux.screens[1], "the farewell screen");
    assert.deepEqual(errors, []);
  } finally {
    await session.close();
  }
};

// A binary file and one above the page's size are refused with a message
// and start nothing; an empty file and one with a long name are typed as
// on Linux, the long one found by its long name.
kCases.bad_input = async ({ site, tickwave }) => {
  const session = await OpenPage(site, "?test&keys=SPACE");
  try {
    const { page, errors } = session;
    // The help pages wait for a second key meanwhile.
    await page.waitForFunction(() => window.tickwave.keyWaitScreens().length >= 2, null,
                               { polling: 50 });

    await DropFile(page, "picture.png", Buffer.from([0x89, 0x50, 0x4e, 0x47, 0, 0, 0, 13, 0x49]));
    await page.waitForFunction(() => window.tickwave.status().error, null, { polling: 50 });
    let status = await page.evaluate(() => window.tickwave.status());
    assert.equal(status.text,
                 "picture.png is not a text file (it holds NUL bytes); Tickwave types text files");

    // 200 MB, made in the page (a Blob of one repeated chunk).
    await page.evaluate(() => {
      const chunk = new Uint8Array(1024 * 1024).fill(0x41);
      const file = new File(Array(200).fill(chunk), "huge.txt");
      const dt = new DataTransfer();
      dt.items.add(file);
      document.getElementById("stage").dispatchEvent(new DragEvent("drop", { dataTransfer: dt }));
    });
    await page.waitForFunction(() => window.tickwave.status().text.startsWith("huge.txt"), null,
                               { polling: 50 });
    status = await page.evaluate(() => window.tickwave.status());
    assert.equal(status.text, "huge.txt is 200 MB; the page types files up to 16 MB");
    assert.ok(status.error);
    assert.deepEqual(await page.evaluate(() => window.tickwave.runs()), [],
                     "a refused file starts no run and ends none");
    assert.ok(await page.evaluate(() => window.tickwave.running()), "the help pages still wait");

    // A name no long name can spell, and one longer than a file record
    // holds, are stored under a name that can (the Linux run types the
    // same bytes under a plain name).
    for (const [name, bytes, linuxName] of [
      ["empty.txt", Buffer.alloc(0), "empty.txt"],
      ["My long notes about the PC speaker.txt", kShortText, "My long notes about the PC speaker.txt"],
      ['Who said "what?".txt', kShortText, "plain.txt"],
      [`${"A very long name ".repeat(8)}.txt`, kShortText, "plain.txt"],
    ]) {
      const linux = LinuxRun(tickwave, { name: linuxName, bytes, keys: "SPACE", speed: "f" });
      await page.selectOption("#speed", "f");
      await DropFile(page, name, bytes);
      const end = await RunEnd(page, name);
      assert.equal(end.code, linux.code, name);
      AssertSameScreens(linux, await page.evaluate(() => window.tickwave.keyWaitScreens()));
      assert.ok(!linux.screens.some((s) => s.text.join("").includes("Error accessing")),
                `${name} is found`);
    }
    assert.deepEqual(errors, []);
  } finally {
    await session.close();
  }
};

async function Main() {
  const options = Object.fromEntries(process.argv.slice(2).map((arg) => {
    const [key, ...value] = arg.replace(/^--/, "").split("=");
    return [key, value.join("=")];
  }));
  if ("list" in options) {
    console.log(Object.keys(kCases).join("\n"));
    return;
  }
  const run = kCases[options.case];
  if (!run) throw new Error(`no case '${options.case}' (--list lists them)`);
  await run({ site: path.resolve(options.site), tickwave: path.resolve(options.tickwave) });
  console.log(`${options.case}: passed`);
}

Main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
