// What the page checks before it types a file: its size, its encoding (a
// byte order mark says UTF-16) and whether it is text at all.
"use strict";

// Larger files are refused: the page keeps the file in memory whole.
const kMaxFileBytes = 16 * 1024 * 1024;
// As on Linux: a NUL character among the first 64 KiB makes a binary file.
const kBinaryCheckBytes = 64 * 1024;

// The encodings the menu offers, as --encoding names them ("" UTF-8, or
// code page 437 where the text is not UTF-8).
const kEncodings = {
  "": "UTF-8 or code page 437",
  latin1: "Latin-1 (ISO 8859-1)",
  cp1252: "Windows-1252",
  "UTF-16": "UTF-16 with a byte order mark",
};

function GroupedNumber(number) {
  return number.toString().replace(/\B(?=(\d{3})+(?!\d))/g, ",");
}

// A size as people read it; in bytes where megabytes would round to the
// limit itself, so that a refusal never says "is 16 MB".
function FormatBytes(bytes) {
  const mb = bytes / 1024 / 1024;
  if (bytes > kMaxFileBytes && Math.round(mb) <= kMaxFileBytes / 1024 / 1024) {
    return `${GroupedNumber(bytes)} bytes`;
  }
  return mb >= 1 ? `${mb.toFixed(0)} MB` : `${GroupedNumber(bytes)} bytes`;
}

function SizeRefusal(name, size) {
  if (size <= kMaxFileBytes) return "";
  return `${name} is ${FormatBytes(size)}; the page types files up to ` +
         `${FormatBytes(kMaxFileBytes)} (${GroupedNumber(kMaxFileBytes)} bytes)`;
}

// The encoding `bytes` are read in: the one chosen, or with the menu on
// its first entry, UTF-16 when a byte order mark says so.
function EncodingOf(bytes, chosen) {
  if (chosen) return chosen;
  const bom = bytes.length >= 2 ? (bytes[0] << 8) | bytes[1] : 0;
  return bom === 0xfffe || bom === 0xfeff ? "UTF-16" : "";
}

// The first 64 KiB as characters: a NUL byte of UTF-16 is half of a
// character, not a NUL the program would type.
function HasNulCharacter(bytes, encoding) {
  const head = bytes.subarray(0, kBinaryCheckBytes);
  if (encoding !== "UTF-16") return head.includes(0);
  const little = head.length >= 2 && head[0] === 0xff && head[1] === 0xfe;
  const text = new TextDecoder(little ? "utf-16le" : "utf-16be").decode(head);
  return text.includes("\0");
}

// Why the page will not type `bytes` as `name` in `encoding`, or "".
function Refusal(name, bytes, encoding) {
  const tooLarge = SizeRefusal(name, bytes.length);
  if (tooLarge) return tooLarge;
  if (HasNulCharacter(bytes, encoding)) {
    return `${name} is not a text file (it holds NUL bytes); Tickwave types text files`;
  }
  return "";
}
