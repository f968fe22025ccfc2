// Checks of one run: against the scenario's expectations, and against the
// run of the same scenario on another machine, cell for cell. Each check
// returns a list of differences in words (empty: none).
"use strict";

const { DosName } = require("./scenarios");

function ScreenAt(run, index) {
  return run.screens[index < 0 ? run.screens.length + index : index];
}

// Which of the listed files are read-only (DOS attribute bit 0).
function ReadOnlyNames(scenario, run, names) {
  return names.filter((name) => {
    const file = run.files.find((f) => f.name === DosName(scenario, name));
    return file && (file.attributes & 0x01) !== 0;
  });
}

// Where a machine is known to differ from a PC under DOS, and why.
const kHostDifferences = {
  // DOSBox 0.74's local drives keep no read-only attribute: INT 21h 4301h
  // answers success and changes nothing, and 4300h always reads archive.
  dosbox: { keepsNoReadOnlyAttribute: true },
};

function CheckExpectations(scenario, run, machine) {
  const expect = scenario.expect ?? {};
  const differences = kHostDifferences[machine] ?? {};
  const faults = [];
  if (run.filesBefore && !differences.keepsNoReadOnlyAttribute) {
    for (const name of scenario.readOnly ?? []) {
      const file = run.filesBefore.find((f) => f.name === DosName(scenario, name));
      if (!file || (file.attributes & 0x01) === 0) faults.push(`${name} was not read-only before the run`);
    }
  }
  const endReason = expect.endReason ?? "program ended";
  if (run.endReason !== endReason) faults.push(`the run ended as "${run.endReason}", not "${endReason}"`);
  const exitCode = expect.exitCode ?? 0;
  if (endReason === "program ended" && run.exitCode !== exitCode) {
    faults.push(`exit code ${run.exitCode}, not ${exitCode}`);
  }
  if (expect.screens !== undefined && run.screens.length !== expect.screens) {
    faults.push(`${run.screens.length} screens, not ${expect.screens}`);
  }
  if (expect.modes !== undefined) {
    const modes = run.screens.map((screen) => screen.mode);
    if (modes.join() !== expect.modes.join()) faults.push(`modes [${modes}], expected [${expect.modes}]`);
  }
  for (const [index, row, text] of expect.rows ?? []) {
    const screen = ScreenAt(run, index);
    const shown = screen?.text[row];
    if (shown === undefined || !shown.startsWith(text)) {
      faults.push(`screen ${index} row ${row} reads ${JSON.stringify(shown?.trimEnd())}, not ${JSON.stringify(text)}`);
    }
  }
  if (expect.readOnly !== undefined) {
    const names = Object.keys(scenario.files ?? {});
    const readOnly = ReadOnlyNames(scenario, run, names);
    if (readOnly.join() !== expect.readOnly.join()) {
      faults.push(`read-only afterwards: [${readOnly}], expected [${expect.readOnly}]`);
    }
  }
  if (expect.ticks !== undefined) {
    // The farewell screen's wait is the snapshot before the last.
    const farewell = ScreenAt(run, -2);
    const [min, max] = expect.ticks;
    if (!farewell || farewell.tick < min || farewell.tick > max) {
      faults.push(`farewell wait at tick ${farewell?.tick}, expected ${min} to ${max}`);
    }
  }
  return faults;
}

function CompareScreens(screen, other, label) {
  const faults = [];
  for (const field of ["mode", "rows"]) {
    if (screen[field] !== other[field]) faults.push(`${label}: ${field} ${screen[field]} vs ${other[field]}`);
  }
  // start and end: the CRT controller's cursor lines; type: the BIOS data
  // area's word, as the program set it.
  for (const field of ["row", "col", "start", "end", "type"]) {
    if (screen.cursor[field] !== other.cursor[field]) {
      faults.push(`${label}: cursor ${field} ${screen.cursor[field]} vs ${other.cursor[field]}`);
    }
  }
  const rows = Math.min(screen.rows, other.rows);
  for (let row = 0; row < rows; ++row) {
    const a = Array.from(screen.text[row]);
    const b = Array.from(other.text[row]);
    for (let col = 0; col < 80; ++col) {
      const attrA = screen.attr[row].substr(col * 2, 2);
      const attrB = other.attr[row].substr(col * 2, 2);
      if (a[col] !== b[col] || attrA !== attrB) {
        faults.push(`${label}: row ${row} col ${col}: ${JSON.stringify(a[col])}/${attrA} vs ${JSON.stringify(b[col])}/${attrB}` +
                    ` (rows read ${JSON.stringify(screen.text[row].trimEnd())} vs ${JSON.stringify(other.text[row].trimEnd())})`);
        break;
      }
    }
  }
  return faults;
}

// Differences between `run` and `reference` (screens, the end, the files).
function CompareRuns(scenario, run, reference, names) {
  const faults = [];
  if (run.endReason !== reference.endReason) {
    faults.push(`end: ${names[0]} "${run.endReason}", ${names[1]} "${reference.endReason}"`);
  }
  if (run.screens.length !== reference.screens.length) {
    faults.push(`screens: ${names[0]} ${run.screens.length}, ${names[1]} ${reference.screens.length}`);
  }
  const count = Math.min(run.screens.length, reference.screens.length);
  for (let i = 0; i < count; ++i) {
    faults.push(...CompareScreens(run.screens[i], reference.screens[i], `screen ${i + 1} (${names[0]} vs ${names[1]})`));
  }
  for (const name of Object.keys(scenario.files ?? {})) {
    const key = name.toUpperCase();
    const a = run.contents[key];
    const b = reference.contents[key];
    if (!a || !b || !a.equals(b)) faults.push(`file ${name}: contents differ (${a?.length} vs ${b?.length} bytes)`);
    const readOnlyA = ReadOnlyNames(scenario, run, [name]).length > 0;
    const readOnlyB = ReadOnlyNames(scenario, reference, [name]).length > 0;
    if (readOnlyA !== readOnlyB) faults.push(`file ${name}: read-only ${readOnlyA} vs ${readOnlyB}`);
  }
  return faults;
}

module.exports = { CheckExpectations, CompareRuns };
