// The browser's keys as the simulated PC's key names (the names a key
// list takes: a printable character, ESC, SPACE, ENTER, F1, ...).
"use strict";

const kNamedKeys = {
  Escape: "ESC",
  " ": "SPACE",
  Enter: "ENTER",
  Tab: "TAB",
  Backspace: "BKSP",
  ",": "COMMA",
  ArrowUp: "UP",
  ArrowDown: "DOWN",
  ArrowLeft: "LEFT",
  ArrowRight: "RIGHT",
};

// The key name of a keydown event, or null for a key the PC's keyboard
// does not have here (a modifier alone, a browser shortcut).
function PcKeyName(event) {
  if (event.ctrlKey || event.altKey || event.metaKey) return null;
  if (event.key in kNamedKeys) return kNamedKeys[event.key];
  if (/^F([1-9]|1[0-2])$/.test(event.key)) return event.key;
  if (event.key.length === 1) {
    const code = event.key.charCodeAt(0);
    if (code >= 0x20 && code <= 0x7e) return event.key;
  }
  return null;
}
