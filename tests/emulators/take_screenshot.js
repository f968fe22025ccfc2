#!/usr/bin/env node
// Takes the README's picture of the typing screen in DOSBox-X:
//   node take_screenshot.js --dos=build/dos --out=docs/typing-screen.png
// Types a short text at the middle speed and keeps the frames of the
// 30-row typing screen (480 lines) seen while it types; the one taken
// about two thirds into the typing, a line half typed behind the block
// cursor, is written as a PNG.
"use strict";

const fs = require("fs");
const { RunDosboxX } = require("./lib/run_dosboxx");
const { EncodePng } = require("./lib/png");

const kText =
  "TICKWAVE typing on DOS, one byte at a time.\r\n" +
  "\r\n" +
  "Every byte is heard before it is drawn: a click from the PC speaker,\r\n" +
  "and a low beep before each line feed.\r\n" +
  "Keys 1, 2 and 3 choose the speed; ESC ends the display.\r\n";

async function Main() {
  const options = Object.fromEntries(process.argv.slice(2).map((arg) => {
    const [name, value] = arg.replace(/^--/, "").split("=");
    return [name, value];
  }));
  const scenario = { name: "picture", tail: " TYPING.TXT", keys: "SPACE", files: { "TYPING.TXT": kText } };
  const frames = [];
  let busy = false;
  await RunDosboxX(scenario, options.dos, (ci) => {
    if (busy) return;
    busy = true;
    ci.screenshot().then((image) => {
      if (image.height === 480) frames.push(image);
    }).catch(() => {}).finally(() => { busy = false; });
  });
  if (frames.length === 0) throw new Error("no frame of the 30-row typing screen was seen");
  const frame = frames[Math.floor(frames.length * 2 / 3)];
  fs.writeFileSync(options.out, EncodePng(frame.data, frame.width, frame.height));
  console.log(`${options.out}: ${frame.width}x${frame.height}`);
}

Main().then(() => process.exit(0), (error) => {
  console.error(error.stack ?? String(error));
  process.exit(1);
});
