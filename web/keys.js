// The browser's keys as the simulated PC's key names (the names a key
// list takes: a printable character, ESC, SPACE, ENTER, F1, ...).
"use strict";

// Tab stays the page's (it moves between the controls), as do F5, F11,
// F12 and every key with Ctrl, Alt or Meta: the browser's own keys.
const kNamedKeys = {
  Escape: "ESC",
  " ": "SPACE",
  Enter: "ENTER",
  Backspace: "BKSP",
  ",": "COMMA",
  ArrowUp: "UP",
  ArrowDown: "DOWN",
  ArrowLeft: "LEFT",
  ArrowRight: "RIGHT",
};
const kPcFunctionKeys = new Set(["F1", "F2", "F3", "F4", "F6", "F7", "F8", "F9", "F10"]);

// The key name of a keydown event, or null for a key the PC is not given
// (a modifier alone, Tab, a browser shortcut).
function PcKeyName(event) {
  if (event.ctrlKey || event.altKey || event.metaKey) return null;
  if (event.key in kNamedKeys) return kNamedKeys[event.key];
  if (kPcFunctionKeys.has(event.key)) return event.key;
  if (event.key.length === 1) {
    const code = event.key.charCodeAt(0);
    if (code >= 0x20 && code <= 0x7e) return event.key;
  }
  return null;
}
