// The files a DOS machine gets for one scenario: the scenario's own files,
// TICKWAVE.EXE, the driver TWDRIVE.EXE with its TWDRIVE.CFG (which also
// gives the tick count and video mode the program is to find, so that it
// starts at the same time of day as on the simulated PC), and RUN.BAT,
// which runs the driver and then echoes the end marker (DOSBox-X does not
// end when DOS's `exit` runs, so the host waits for the marker).
"use strict";

const fs = require("fs");
const path = require("path");
const { DosName } = require("./scenarios");
const { StartTicks } = require("./start_time");

const kEndMarker = "TW-RUN-ENDED";

function DriverConfig(scenario) {
  const lines = ["program=TICKWAVE.EXE", `tail=${scenario.tail}`, `keys=${scenario.keys}`];
  lines.push(`start=${StartTicks(scenario)}`);
  lines.push(`mode=${(scenario.startMode ?? 3).toString(16)}`);
  if (scenario.host === "lfn") lines.push("windows=0400");
  for (const name of scenario.readOnly ?? []) lines.push(`attrib=${DosName(scenario, name)},21`);
  return lines.join("\r\n") + "\r\n";
}

// [{name, data: Buffer}] for the DOS machine's drive C:.
function DosRunFiles(scenario, dosDir) {
  const files = [];
  for (const [name, contents] of Object.entries(scenario.files ?? {})) {
    files.push({ name, data: Buffer.from(contents, "latin1") });
  }
  files.push({ name: "TICKWAVE.EXE", data: fs.readFileSync(path.join(dosDir, "TICKWAVE.EXE")) });
  files.push({ name: "TWDRIVE.EXE", data: fs.readFileSync(path.join(dosDir, "TWDRIVE.EXE")) });
  files.push({ name: "TWDRIVE.CFG", data: Buffer.from(DriverConfig(scenario), "latin1") });
  files.push({
    name: "RUN.BAT",
    data: Buffer.from(`@echo off\r\nTWDRIVE.EXE\r\necho ${kEndMarker}\r\nexit\r\n`, "latin1"),
  });
  return files;
}

module.exports = { DosRunFiles, kEndMarker };
