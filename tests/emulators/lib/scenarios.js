// The scenarios run on every machine: the simulated PC, DOSBox-X and
// DOSBox. One row each:
//   name      the test's name
//   tail      the DOS command tail, exactly as DOS passes it
//   keys      the key script (KEY@TICK: at that timer tick from the
//             program's start; KEY: when the program next waits for a key)
//   files     drive C:'s files (contents as latin1 strings; "DIR/NAME" for
//             one in a directory)
//   readOnly  files made read-only before the run
//   dosNames  the short alias DOS lists for each file with a long name
//   host      "plain" (the default) or "lfn" (long names, Windows 4.00)
//   adapter   "vga" (the default) or "ega"
//   startTime the time of day at the start, "HH:MM:SS.cc" (the tick count
//             nearest to it; 00:00:10.00 without it: lib/start_time.js), on
//             every machine
//   startMode the video mode the program finds (3 without it)
//   notOn     machines that are known not to be a DOS here: { machine: why }
//   expect    what every machine must show: [screen, row, text] triples
//             (screen -1 is the last), `screens` (how many), `modes` (the
//             video mode of each screen), `readOnly` (files read-only
//             afterwards; the others must not be), `ticks` ([min, max]
//             timer ticks at the farewell screen's wait), `exitCode` (the
//             program's exit code, the errorlevel; 0 without it)
//
// Timed keys fall inside the one-second start pause (ticks 1 to 18), when
// their effect does not depend on how fast the machine types, or in the
// middle of a slow byte's pause (two ticks a byte, from tick 19 on), away
// from the ticks at which a byte is written.
//
// A slow byte's pause (0.1 s) ends after two ticks, or after three where
// the clock's reading, in the program's floating point, makes two steps
// of 5 or 6 hundredths come out just below 0.1 s: which depends on the
// time of day, so every row starts at the same time on every machine.
// DOSBox-X reads the time from the ticks differently from DOS, alike only
// in the first 70 seconds of the day (lib/start_time.js): the rows start
// there, but for the one across midnight, which needs no three-tick pause.
"use strict";

const kShortText = "Hello, DOS.\r\nTyped one byte at a time.\r\n";
const kBareLineFeeds = "one\ntwo\nthree\n";
const kManyLines = Array.from({ length: 30 }, (_, i) => `Line ${i + 1}\r\n`).join("");
// Fast speed over some 600 bytes: the click burst's counting loop alone
// paces it, so its farewell tick shows how long the loop takes.
const kFastText = Array.from({ length: 16 }, (_, i) =>
  `Line ${String(i + 1).padStart(2, "0")} of a text typed at the fast speed.\r\n`).join("");

// Fast speed with other line lengths: 1,000 letters in lines of `length`
// and CR LF (0: no line end at all). The click loop paces each byte, a
// line end adds its two bytes and, past the last row, a scroll: the
// farewell ticks hold both to DOSBox 0.74's.
function FastLines(length) {
  let text = "";
  for (let i = 0; i < 1000; ++i) {
    text += String.fromCharCode(97 + (i % 26));
    if (length > 0 && (i + 1) % length === 0) text += "\r\n";
  }
  return text;
}
// Each length, and DOSBox 0.74's farewell tick for it.
const kFastLineLengths = [[0, 289], [20, 319], [30, 318], [40, 319], [60, 302], [80, 305]];

const kFarewell = "PRESS ANY KEY TO RETURN TO SYSTEM.";
const kOpenFailed = 5;  // the program's exit code after "Error accessing specified file!"
const kDosboxXTakesTheComma =
    "DOSBox-X does not refuse the comma: SHORT.TXT,F opens SHORT.TXT (DOSBox 0.74: path not found)";

const kScenarios = [
  { name: "help_pages", tail: "", keys: "SPACE,SPACE",
    expect: { screens: 3, rows: [[0, 22, "Press space to continue."], [1, 21, "Press space to continue."]] } },
  { name: "help_other_keys_and_alt_d", tail: "", keys: "x,ENTER,ALT-D,SPACE",
    expect: { screens: 5, rows: [[2, 22, "Press space to continue."], [3, 21, "Press space to continue."]] } },
  { name: "missing_file", tail: " NOSUCH.TXT", keys: "",
    expect: { screens: 1, rows: [[0, 1, "Error accessing specified file!"]], exitCode: kOpenFailed } },
  { name: "short_text_middle", tail: " SHORT.TXT", keys: "SPACE", files: { "SHORT.TXT": kShortText },
    expect: { screens: 2, rows: [[0, 0, "Hello, DOS."], [0, 4, kFarewell], [1, 4, "Bye!"]], ticks: [30, 90] } },
  { name: "short_text_fast_keyword", tail: " SHORT.TXT -F", keys: "SPACE", files: { "SHORT.TXT": kShortText },
    expect: { screens: 2, rows: [[0, 1, "Typed one byte at a time."]], ticks: [17, 45] } },
  { name: "short_text_slow_keyword", tail: " SHORT.TXT s", keys: "SPACE", files: { "SHORT.TXT": kShortText },
    expect: { screens: 2, rows: [[0, 1, "Typed one byte at a time."]], ticks: [90, 140] } },
  { name: "speed_key_3_in_start_pause", tail: " SHORT.TXT s", keys: "3@8,SPACE", files: { "SHORT.TXT": kShortText },
    expect: { screens: 2, rows: [[0, 1, "Typed one byte at a time."]], ticks: [17, 45] } },
  { name: "speed_key_1_in_start_pause", tail: " SHORT.TXT f", keys: "1@8,SPACE", files: { "SHORT.TXT": kShortText },
    expect: { screens: 2, rows: [[0, 1, "Typed one byte at a time."]], ticks: [90, 140] } },
  { name: "esc_in_start_pause", tail: " SHORT.TXT", keys: "ESC@8,SPACE", files: { "SHORT.TXT": kShortText },
    expect: { screens: 2, rows: [[0, 2, kFarewell]], ticks: [17, 45] } },
  { name: "esc_while_typing_slowly", tail: " SHORT.TXT s", keys: "ESC@34,SPACE", files: { "SHORT.TXT": kShortText },
    expect: { screens: 2, rows: [[0, 0, "Hello, D"], [0, 2, kFarewell]], ticks: [33, 40] } },
  { name: "bare_line_feeds", tail: " LF.TXT f", keys: "SPACE", files: { "LF.TXT": kBareLineFeeds },
    expect: { screens: 2, rows: [[0, 0, "one"], [0, 1, "   two"], [0, 2, "      three"]] } },
  { name: "fast_text_paced_by_the_click_loop", tail: " FAST.TXT f", keys: "SPACE", files: { "FAST.TXT": kFastText },
    expect: { screens: 2, rows: [[0, 15, "Line 16 of a text typed at the fast speed."]], ticks: [206, 216] } },
  ...kFastLineLengths.map(([length, tick]) => ({
    name: length === 0 ? "fast_text_without_line_ends" : `fast_text_in_lines_of_${length}`,
    tail: " FAST.TXT f", keys: "SPACE", files: { "FAST.TXT": FastLines(length) },
    expect: { screens: 2, rows: length === 0 ? [[0, 12, "yzabcdefghijklmnopqrstuvwxyzabcdefghijkl"]] : [],
              ticks: [tick - 1, tick + 1] },
  })),
  { name: "bell_tab_and_eof_bytes", tail: " BYTES.TXT f", keys: "SPACE", files: { "BYTES.TXT": "A\x07B\tC\x1aD" },
    expect: { screens: 2, rows: [[0, 0, "AB○C→D"]] } },
  { name: "empty_file", tail: " EMPTY.TXT", keys: "SPACE", files: { "EMPTY.TXT": "" },
    expect: { screens: 2, rows: [[0, 2, kFarewell]] } },
  { name: "scrolling_past_25_rows", tail: " LONG.TXT f", keys: "SPACE", files: { "LONG.TXT": kManyLines },
    expect: { screens: 2, rows: [[0, 0, "Line 10"], [0, 20, "Line 30"], [0, 24, ">"]] } },
  { name: "read_only_file", tail: " RO.TXT f", keys: "SPACE", files: { "RO.TXT": kShortText }, readOnly: ["RO.TXT"],
    expect: { screens: 2, rows: [[0, 0, "Hello, DOS."]], readOnly: [] } },
  { name: "lower_case_name_and_extra_blanks", tail: "   short.txt \t f  ", keys: "SPACE",
    files: { "SHORT.TXT": kShortText },
    expect: { screens: 2, rows: [[0, 1, "Typed one byte at a time."]], ticks: [17, 45] } },
  { name: "unknown_speed_word_is_middle", tail: " SHORT.TXT fast", keys: "SPACE", files: { "SHORT.TXT": kShortText },
    expect: { screens: 2, rows: [[0, 1, "Typed one byte at a time."]], ticks: [50, 90] } },
  { name: "long_name_cut_to_8_3_on_plain_host", tail: " LONGNAMEXYZ.TXTX f", keys: "SPACE",
    files: { "LONGNAME.TXT": kShortText },
    expect: { screens: 2, rows: [[0, 0, "Hello, DOS."]] } },
  { name: "missing_directory", tail: " NODIR\\SHORT.TXT", keys: "", files: { "SHORT.TXT": kShortText },
    expect: { screens: 1, rows: [[0, 1, "Error accessing specified file!"]], exitCode: kOpenFailed } },
  { name: "file_in_a_directory", tail: " NOTES\\SHORT.TXT f", keys: "SPACE",
    files: { "NOTES/SHORT.TXT": kShortText },
    expect: { screens: 2, rows: [[0, 1, "Typed one byte at a time."]] } },
  { name: "ega_keeps_25_rows", tail: " SHORT.TXT f", keys: "SPACE", adapter: "ega",
    files: { "SHORT.TXT": kShortText },
    expect: { screens: 2, rows: [[0, 1, "Typed one byte at a time."], [0, 4, kFarewell]] } },
  { name: "short_text_on_long_name_host", tail: " SHORT.TXT f", keys: "SPACE", host: "lfn",
    files: { "SHORT.TXT": kShortText },
    expect: { screens: 2, rows: [[0, 1, "Typed one byte at a time."], [1, 4, "Bye!"]] } },
  { name: "long_name_without_spaces_opened_by_it", tail: " Quarterly-Report.text f", keys: "SPACE", host: "lfn",
    files: { "Quarterly-Report.text": kShortText }, dosNames: { "Quarterly-Report.text": "QUARTE~1.TEX" },
    expect: { screens: 2, rows: [[0, 1, "Typed one byte at a time."], [1, 4, "Bye!"]] } },
  { name: "read_only_file_with_long_name", tail: " Read-Only-Notes.text f", keys: "SPACE", host: "lfn",
    files: { "Read-Only-Notes.text": kShortText }, dosNames: { "Read-Only-Notes.text": "READ-O~1.TEX" },
    readOnly: ["Read-Only-Notes.text"],
    expect: { screens: 2, rows: [[0, 0, "Hello, DOS."]], readOnly: [] } },
  { name: "quoted_long_name_with_spaces", tail: ' "My Long File.txt" f', keys: "SPACE", host: "lfn",
    files: { "My Long File.txt": kShortText }, dosNames: { "My Long File.txt": "MYLONG~1.TXT" },
    expect: { screens: 2, rows: [[0, 1, "Typed one byte at a time."], [1, 4, "Bye!"]] } },
  { name: "quoted_name_in_long_directory", tail: ' "Long Directory\\Read Me Now.txt" f', keys: "SPACE",
    host: "lfn", files: { "Long Directory/Read Me Now.txt": kShortText },
    expect: { screens: 2, rows: [[0, 1, "Typed one byte at a time."]] } },
  { name: "speed_word_after_quoted_name", tail: ' "My Long File.txt" s', keys: "SPACE", host: "lfn",
    files: { "My Long File.txt": kShortText }, dosNames: { "My Long File.txt": "MYLONG~1.TXT" },
    expect: { screens: 2, rows: [[0, 1, "Typed one byte at a time."]], ticks: [90, 140] } },
  { name: "esc_while_typing_slowly_at_a_three_tick_pause", tail: " SHORT.TXT s", keys: "ESC@34,SPACE",
    startTime: "00:00:31.75", files: { "SHORT.TXT": kShortText },
    expect: { screens: 2, rows: [[0, 0, "Hello,  "], [0, 2, kFarewell]], ticks: [34, 34] } },
  { name: "slow_text_with_three_tick_pauses", tail: " SHORT.TXT s", keys: "SPACE", startTime: "00:00:49.72",
    files: { "SHORT.TXT": kShortText },
    expect: { screens: 2, rows: [[0, 1, "Typed one byte at a time."]], ticks: [103, 103] } },
  { name: "slow_pause_across_midnight", tail: " SHORT.TXT s", keys: "SPACE", startTime: "23:59:59.00",
    files: { "SHORT.TXT": kShortText },
    expect: { screens: 2, rows: [[0, 1, "Typed one byte at a time."]], ticks: [101, 101] } },
  { name: "help_pages_in_mode_7", tail: "", keys: "SPACE,SPACE", startMode: 7,
    expect: { screens: 3, modes: [7, 7, 7], rows: [[0, 22, "Press space to continue."]] } },
  { name: "help_pages_in_mode_1", tail: "", keys: "SPACE,SPACE", startMode: 1,
    expect: { screens: 3, modes: [1, 1, 1] } },
  { name: "missing_file_in_mode_1", tail: " NOSUCH.TXT", keys: "", startMode: 1,
    expect: { screens: 1, modes: [1], rows: [[0, 1, "Error accessing specified file!"]], exitCode: kOpenFailed } },
  { name: "missing_file_in_mode_7", tail: " NOSUCH.TXT", keys: "", startMode: 7,
    expect: { screens: 1, modes: [7], rows: [[0, 1, "Error accessing specified file!"]], exitCode: kOpenFailed } },
  { name: "typing_from_mode_1_switches_to_mode_3", tail: " SHORT.TXT f", keys: "SPACE", startMode: 1,
    files: { "SHORT.TXT": kShortText },
    expect: { screens: 2, modes: [3, 3], rows: [[0, 1, "Typed one byte at a time."], [1, 4, "Bye!"]] } },
  { name: "help_pages_from_graphics_mode_13h", tail: "", keys: "SPACE,SPACE", startMode: 0x13,
    expect: { screens: 3, modes: [3, 3, 3], rows: [[1, 21, "Press space to continue."]] } },
  { name: "f11_f12_on_a_help_page", tail: "", keys: "F11,F12,SPACE,F12,SPACE",
    expect: { screens: 6, rows: [[2, 22, "Press space to continue."], [4, 21, "Press space to continue."]] } },
  { name: "comma_in_a_plain_name", tail: " SHORT.TXT,f", keys: "", files: { "SHORT.TXT": kShortText },
    notOn: { dosboxx: kDosboxXTakesTheComma },
    expect: { screens: 1, rows: [[0, 1, "Error accessing specified file!"]], exitCode: kOpenFailed } },
  { name: "comma_in_a_name_on_long_name_host", tail: " SHORT.TXT,f", keys: "", host: "lfn",
    notOn: { dosboxx: kDosboxXTakesTheComma }, files: { "SHORT.TXT": kShortText },
    expect: { screens: 1, rows: [[0, 1, "Error accessing specified file!"]], exitCode: kOpenFailed } },
  { name: "no_key_left_at_farewell", tail: " SHORT.TXT f", keys: "", files: { "SHORT.TXT": kShortText },
    expect: { endReason: "waited without keys" } },
];

// The name under which DOS lists one of the scenario's files.
function DosName(scenario, name) {
  return scenario.dosNames?.[name] ?? name.toUpperCase();
}

module.exports = { kScenarios, DosName };
