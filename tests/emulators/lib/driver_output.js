// Reads TWDRIVE.OUT, the record the DOS-side driver (driver/driver_main.cpp)
// leaves: how the program ended, the files after the run, and the screen
// snapshots, which become the same objects as the --screens JSON of
// build/tickwave.
"use strict";

const { GlyphOf } = require("./cp437");

const kHeadBytes = 32;
const kFileBytes = 20;
const kSnapshotBytes = 4816;
const kEndReasons = ["program ended", "waited without keys", "exec failed"];

function Hex2(byte) {
  return byte.toString(16).toUpperCase().padStart(2, "0");
}

function ScreenOf(snapshot) {
  const rows = snapshot[5];
  const screen = {
    tick: snapshot.readUInt32LE(0),
    mode: snapshot[4],
    rows,
    cursor: { row: snapshot[6], col: snapshot[7], start: snapshot[8], end: snapshot[9],
              type: snapshot.readUInt16LE(10) },
    text: [],
    attr: [],
  };
  for (let row = 0; row < rows; ++row) {
    let text = "";
    let attr = "";
    for (let col = 0; col < 80; ++col) {
      const at = 16 + (row * 80 + col) * 2;
      text += GlyphOf(snapshot[at]);
      attr += Hex2(snapshot[at + 1]);
    }
    screen.text.push(text);
    screen.attr.push(attr);
  }
  return screen;
}

function ParseDriverOutput(bytes) {
  const data = Buffer.from(bytes);
  if (data.length < kHeadBytes || data.toString("latin1", 0, 4) !== "TWD1") {
    throw new Error("TWDRIVE.OUT: not a driver record");
  }
  const snapshotCount = data[4];
  const fileCount = data[10];
  const filesBeforeCount = data[16];
  const result = {
    endReason: kEndReasons[data[5]] ?? `reason ${data[5]}`,
    exitCode: data[6],
    exitType: data[7],
    execError: data.readUInt16LE(8),
    snapshotsTaken: data[11],
    ticks: data.readUInt32LE(12),
    filesBefore: [],
    files: [],
    screens: [],
  };
  let at = kHeadBytes;
  const listFiles = (count, list) => {
    for (let i = 0; i < count; ++i, at += kFileBytes) {
      const nameBytes = data.subarray(at, at + 13);
      const end = nameBytes.indexOf(0);
      list.push({
        name: nameBytes.toString("latin1", 0, end < 0 ? 13 : end),
        attributes: data[at + 13],
        size: data.readUInt32LE(at + 16),
      });
    }
  };
  listFiles(filesBeforeCount, result.filesBefore);
  listFiles(fileCount, result.files);
  for (let i = 0; i < snapshotCount; ++i, at += kSnapshotBytes) {
    result.screens.push(ScreenOf(data.subarray(at, at + kSnapshotBytes)));
  }
  return result;
}

module.exports = { ParseDriverOutput };
