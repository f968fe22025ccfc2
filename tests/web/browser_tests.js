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

// Waits until the screen's canvas, as the page displays it, shows the frame
// renderer's pixels of the last frame (it may show it a frame later).
async function ShowsFrame(page) {
  try {
    await page.waitForFunction(() => window.tickwave.canvasMatchesFrame(), null,
                               { timeout: 5000, polling: 100 });
  } catch (error) {
    assert.fail("the screen's canvas does not show the frame renderer's pixels");
  }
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
      await ShowsFrame(page);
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
      await page.click("#speed-f");
      await page.evaluate(() => window.tickwave.clearSamples());
      await DropFile(page, "notes.txt", kShortText);
      const end = await RunEnd(page, "notes.txt");
      assert.equal(end.code, linux.code);
      AssertSameScreens(linux, await page.evaluate(() => window.tickwave.keyWaitScreens()));
      const last = linux.screens[linux.screens.length - 1];
      await WaitForScreen(page, last, "the farewell screen");
      assert.ok(last.text.some((row) => row.includes("Bye!")), "Linux's last screen says Bye!");
      // After a run of frames copied row by row, the canvas is the frame.
      await ShowsFrame(page);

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
  // The link's speed: a click on a speed button would start the sound.
  const session = await OpenPage(site, "?test&speed=s");
  try {
    const { page, errors } = session;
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
    assert.equal(await page.getAttribute("#speed-f", "aria-pressed"), "true",
                 "the speed buttons show the speed key 3 set");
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

    const message = () => page.evaluate(() => window.tickwave.status().message);
    await DropFile(page, "picture.png", Buffer.from([0x89, 0x50, 0x4e, 0x47, 0, 0, 0, 13, 0x49]));
    await page.waitForFunction(() => window.tickwave.status().message, null, { polling: 50 });
    assert.equal(await message(),
                 "picture.png is not a text file (it holds NUL bytes); Tickwave types text files");
    // The refusal stays while the help pages wait.
    await page.waitForTimeout(1500);
    assert.match(await message(), /^picture\.png is not a text file/);

    // Too large, made in the page (a Blob of one repeated chunk) and
    // dropped on the page's footer: 200 MB, and one byte over the limit.
    for (const [megabytes, extra, shown] of [[200, 0, "200 MB"], [16, 1, "16,777,217 bytes"]]) {
      await page.evaluate(([mb, more]) => {
        const chunk = new Uint8Array(1024 * 1024).fill(0x41);
        const file = new File([...Array(mb).fill(chunk), new Uint8Array(more)], "huge.txt");
        const dt = new DataTransfer();
        dt.items.add(file);
        document.querySelector("footer").dispatchEvent(
          new DragEvent("drop", { dataTransfer: dt, bubbles: true }));
      }, [megabytes, extra]);
      await page.waitForFunction(() => window.tickwave.status().message.startsWith("huge.txt"),
                                 null, { polling: 50 });
      assert.equal(await message(), `huge.txt is ${shown}; the page types files up to 16 MB ` +
                                    "(16,777,216 bytes)");
      await page.click("#message-close");
    }
    assert.deepEqual(await page.evaluate(() => window.tickwave.runs()), [],
                     "a refused file starts no run and ends none");
    assert.ok(await page.evaluate(() => window.tickwave.running()), "the help pages still wait");

    // Two files at once: the first is typed, and the page says so.
    await page.evaluate(() => {
      const dt = new DataTransfer();
      dt.items.add(new File(["One.\n"], "one.txt"));
      dt.items.add(new File(["Two.\n"], "two.txt"));
      document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: dt, bubbles: true }));
    });
    await RunEnd(page, "one.txt");
    assert.equal(await message(), "One file at a time is typed: one.txt, not the other one");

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
      await page.click("#speed-f");
      await DropFile(page, name, bytes);
      const end = await RunEnd(page, name);
      assert.equal(end.code, linux.code, name);
      AssertSameScreens(linux, await page.evaluate(() => window.tickwave.keyWaitScreens()));
      assert.ok(!linux.screens.some((s) => s.text.join("").includes("Error accessing")),
                `${name} is found`);
    }
    assert.deepEqual(errors, []);

    // Opened from a file, the page says it needs a server.
    const local = await page.context().newPage();
    await local.goto(`file://${site}/index.html`);
    await local.waitForFunction(() => !document.getElementById("overlay").hidden &&
                                      /web server/.test(document.body.innerText));
  } finally {
    await session.close();
  }
};

// The box an element takes on the page, and whether it lies wholly in the
// viewport.
async function Box(page, selector) {
  return page.evaluate((sel) => {
    const r = document.querySelector(sel).getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width,
             height: r.height, inside: r.left >= 0 && r.top >= 0 &&
             r.right <= window.innerWidth + 0.5 && r.bottom <= window.innerHeight + 0.5 };
  }, selector);
}

const kControls = ["#stop", "#next", "#speed-s", "#speed-m", "#speed-f", "#pause", "#sound",
                   "#help-button"];

// A phone, touch only: the whole screen in sight upright and sideways,
// every control in sight and large enough to tap, a tap on Next turns a
// help page, Stop ends the typing, and the ended page goes quiet.
kCases.phone_touch = async ({ site, tickwave }) => {
  const help = LinuxRun(tickwave, { keys: "SPACE,SPACE" });
  const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true,
                  hasTouch: true };
  const session = await OpenPage(site, "?test", { device: phone });
  try {
    const { page, errors } = session;
    for (const [width, height] of [[390, 844], [844, 390]]) {
      await page.setViewportSize({ width, height });
      await page.waitForTimeout(200);
      const screen = await Box(page, "#screen");
      assert.ok(screen.inside, `${width}x${height}: the screen lies wholly in sight ` +
                               JSON.stringify(screen));
      assert.ok(screen.width > width * 0.45, `${width}x${height}: the screen is ${screen.width} wide`);
      for (const control of kControls) {
        const box = await Box(page, control);
        assert.ok(box.inside && box.width >= 44 && box.height >= 44,
                  `${width}x${height}: ${control} in sight and tappable: ${JSON.stringify(box)}`);
      }
    }
    await page.setViewportSize({ width: 390, height: 844 });
    await WaitForScreen(page, help.screens[0], "help page 1");
    await page.tap("#next");
    await WaitForScreen(page, help.screens[1], "help page 2");

    const text = Buffer.from("The quick brown fox jumps over the lazy dog. ".repeat(50));
    await DropFile(page, "fox.txt", text);
    await page.waitForFunction(() => window.tickwave.simulatedMs() > 2500, null, { polling: 50 });
    await page.tap("#stop");
    await page.waitForFunction(() => {
      const shown = window.tickwave.painted();
      return shown && /any key/i.test(shown.text.join(" "));
    }, null, { timeout: 10000, polling: 50 });
    await page.tap("#next");
    await RunEnd(page, "fox.txt");
    await page.waitForFunction(() => !document.getElementById("overlay").hidden, null,
                               { polling: 50 });
    assert.match(await page.textContent("#overlay"), /The program has ended/);
    assert.equal(await page.textContent("#again"), "Type fox.txt again");
    // Quiet once ended: no frames drawn, the sound device let go.
    await page.waitForFunction(() => window.tickwave.audio() === "suspended", null,
                               { timeout: 5000, polling: 100 });
    const frames = await page.evaluate(() => window.tickwave.stats.frames);
    await page.waitForTimeout(1500);
    assert.equal(await page.evaluate(() => window.tickwave.stats.frames), frames,
                 "frames drawn after the end");
    assert.deepEqual(errors, []);
  } finally {
    await session.close();
  }
};

// Keyboard only: Tab reaches every control; keys reach the PC only with
// focus on the screen; Enter works a focused button. Embedded in another
// page, the page takes no focus and the host page does not scroll.
kCases.keyboard_only = async ({ site }) => {
  const host = Buffer.from('<!doctype html><div style="height:3000px">host page</div>' +
                           '<iframe src="/?test" width="800" height="600"></iframe>');
  const session = await OpenPage(site, "?test", { extra: { "/embed.html": host } });
  try {
    const { page, errors } = session;
    assert.equal(await page.evaluate(() => document.activeElement.id), "screen",
                 "the page's own screen has focus at load");
    const reached = new Set();
    for (let i = 0; i < 20; ++i) {
      await page.keyboard.press("Tab");
      reached.add(await page.evaluate(() => document.activeElement.id));
    }
    for (const id of ["file-input", "encoding", "help-button", "screen", "stop", "next", "speed-s",
                      "speed-m", "speed-f", "pause", "sound", "volume"]) {
      assert.ok(reached.has(id), `Tab reaches #${id} (reached ${[...reached].join(", ")})`);
    }
    // A key with focus on a control does not reach the PC; on the screen it does.
    const waits = () => page.evaluate(() => window.tickwave.keyWaitScreens().length);
    await page.waitForFunction(() => window.tickwave.keyWaitScreens().length === 1, null,
                               { polling: 50 });
    await page.focus("#speed-s");
    await page.keyboard.press("x");
    await page.keyboard.press("Enter");
    assert.equal(await page.getAttribute("#speed-s", "aria-pressed"), "true",
                 "Enter works the focused button");
    await page.waitForTimeout(500);
    assert.equal(await waits(), 1, "a key pressed on a control turned the help page");
    await page.focus("#screen");
    await page.keyboard.press("x");
    await page.waitForFunction(() => window.tickwave.keyWaitScreens().length === 2, null,
                               { timeout: 5000, polling: 50 });
    assert.deepEqual(errors, []);

    await page.goto(`${session.origin}/embed.html`);
    const frame = page.frames().find((f) => f !== page.mainFrame());
    await frame.evaluate(() => window.tickwave.ready);
    await frame.waitForFunction(() => window.tickwave.running(), null,
                                { polling: 50 });
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => window.scrollY), 0, "the host page scrolled");
    assert.equal(await frame.evaluate(() => document.hasFocus()), false, "the embed took focus");
  } finally {
    await session.close();
  }
};

// Characters code page 437 lacks, transliterated as on Linux, cell for
// cell; the encoding menu and a UTF-16 file with a byte order mark (as
// Windows Notepad writes it) as --encoding reads them.
kCases.text_as_linux = async ({ site, tickwave }) => {
  const text = "Br\u00f8d \u201cquoted\u201d \u2013 5 \u20ac \u00a9 2024, caf\u00e9 \u00bd \u263a " +
               "\u00c6sop \u2122 \u00df \u4e00 end.\n";
  const utf16 = Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(text, "utf16le")]);
  const cases = [
    { name: "utf8.txt", bytes: Buffer.from(text), menu: "", linuxEncoding: "" },
    { name: "notepad.txt", bytes: utf16, menu: "", linuxEncoding: "UTF-16" },
    { name: "latin1.txt", bytes: Buffer.from("Caf\u00e9 na\u00efve \u00f8 \u00bd\n", "latin1"),
      menu: "latin1", linuxEncoding: "latin1" },
    { name: "cp1252.txt", bytes: Buffer.from([0x93, 0x48, 0x69, 0x94, 0x20, 0x96, 0x20, 0x80,
                                              0x20, 0xa9, 0x0a]),
      menu: "cp1252", linuxEncoding: "cp1252" },
  ];
  const session = await OpenPage(site, "?test&keys=SPACE");
  try {
    const { page, errors } = session;
    await page.click("#speed-f");
    for (const { name, bytes, menu, linuxEncoding } of cases) {
      const linux = LinuxRun(tickwave, { name, bytes, keys: "SPACE", speed: "f",
                                         encoding: linuxEncoding });
      await page.selectOption("#encoding", menu);
      await DropFile(page, name, bytes);
      const end = await RunEnd(page, name);
      assert.equal(end.code, linux.code, name);
      AssertSameScreens(linux, await page.evaluate(() => window.tickwave.keyWaitScreens()));
      if (name === "utf8.txt") {
        const typed = linux.screens[0].text.join("\n");
        assert.ok(typed.includes('Brod "quoted" - 5 EUR (C) 2024'),
                  `Linux transliterates: ${typed}`);
      }
    }
    assert.deepEqual(errors, []);
  } finally {
    await session.close();
  }
};

// ?url= types a file served beside the page, at the link's speed; #text=
// types the link's own text; a missing file is a message.
kCases.link_types_file = async ({ site, tickwave }) => {
  const notes = Buffer.from("Notes from a link.\nSecond line.\n");
  const linux = LinuxRun(tickwave, { name: "notes.txt", bytes: notes, keys: "SPACE", speed: "f" });
  const inLink = LinuxRun(tickwave, { name: "text.txt", bytes: Buffer.from("Hi there, PC!"),
                                      keys: "SPACE", speed: "f" });
  for (const [query, name, expected] of [
    ["?test&keys=SPACE&url=notes.txt&speed=f", "notes.txt", linux],
    ["?test&keys=SPACE&speed=f#text=Hi%20there%2C%20PC!", "text.txt", inLink],
  ]) {
    const session = await OpenPage(site, query, { extra: { "/notes.txt": notes } });
    try {
      const { page, errors } = session;
      const end = await RunEnd(page, name);
      assert.equal(end.code, expected.code, name);
      AssertSameScreens(expected, await page.evaluate(() => window.tickwave.keyWaitScreens()));
      assert.deepEqual(errors.filter((e) => !/favicon/.test(e)), []);
    } finally {
      await session.close();
    }
  }
  const session = await OpenPage(site, "?test&url=missing.txt");
  try {
    await session.page.waitForFunction(() => window.tickwave.status().message, null,
                                       { polling: 50 });
    assert.match(await session.page.evaluate(() => window.tickwave.status().message),
                 /missing\.txt is not typed: the server answers 404/);
  } finally {
    await session.close();
  }
};

// Pause stops the simulated clock: nothing is typed in a second of pause,
// and after Continue the typing goes on from where it stood.
kCases.pause_stops_clock = async ({ site }) => {
  const session = await OpenPage(site, "?test");
  try {
    const { page, errors } = session;
    await DropFile(page, "fox.txt", Buffer.from("The quick brown fox jumps over the lazy dog. ".repeat(50)));
    await page.waitForFunction(() => window.tickwave.simulatedMs() > 2500, null, { polling: 50 });
    await page.click("#pause");
    assert.equal(await page.textContent("#pause"), "Continue");
    await page.waitForTimeout(300);
    const typed = await TypedCount(page);
    const clockMs = await page.evaluate(() => window.tickwave.simulatedMs());
    await page.waitForTimeout(1000);
    assert.equal(await TypedCount(page), typed, "characters typed during the pause");
    assert.equal(await page.evaluate(() => window.tickwave.simulatedMs()), clockMs,
                 "the clock moved during the pause");
    await page.click("#pause");
    await page.waitForTimeout(1000);
    const after = await page.evaluate(() => window.tickwave.simulatedMs());
    assert.ok(after - clockMs > 500 && after - clockMs < 1600,
              `the clock went on by ${after - clockMs} ms in a second`);
    assert.ok(await TypedCount(page) > typed, "the typing goes on");
    assert.deepEqual(errors, []);
  } finally {
    await session.close();
  }
};

// Offline: the service worker's cache loads the page again with the
// server gone. The manifest makes it installable; the footer is readable.
kCases.offline_reload = async ({ site }) => {
  const session = await OpenPage(site, "?test");
  try {
    const { page, server } = session;
    await page.evaluate(() => navigator.serviceWorker.ready);
    const manifest = await page.evaluate(async () =>
      (await fetch(document.querySelector('link[rel="manifest"]').href)).json());
    assert.equal(manifest.name, "Tickwave");
    assert.ok(manifest.icons.length > 0 && manifest.start_url && manifest.display === "standalone");
    // The PNG icons installers ask for: images of the size they are listed at.
    for (const icon of manifest.icons.filter((i) => i.type === "image/png")) {
      const size = await page.evaluate(async (src) => {
        const image = await createImageBitmap(await (await fetch(src)).blob());
        return `${image.width}x${image.height}`;
      }, icon.src);
      assert.equal(size, icon.sizes, `${icon.src} is ${size}`);
    }
    assert.deepEqual(manifest.icons.filter((i) => i.type === "image/png").map((i) => i.sizes),
                     ["192x192", "512x512"]);
    const contrast = await page.evaluate(() => {
      const luminance = (color) => {
        const [r, g, b] = color.match(/\d+/g).slice(0, 3).map((v) => {
          const c = v / 255;
          return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
      };
      const fore = luminance(getComputedStyle(document.querySelector("footer")).color);
      const back = luminance(getComputedStyle(document.body).backgroundColor);
      return (Math.max(fore, back) + 0.05) / (Math.min(fore, back) + 0.05);
    });
    assert.ok(contrast >= 4.5, `the footer's contrast is ${contrast.toFixed(2)}:1`);

    server.close();
    server.closeAllConnections();
    await page.reload();
    await page.evaluate(() => window.tickwave.ready);
    await page.waitForFunction(() => {
      const shown = window.tickwave.painted();
      return shown && shown.text.join("").trim().length > 0;
    }, null, { timeout: 10000, polling: 50 });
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
