// One scenario on the simulated PC: build/tickwave --headless with the
// scenario's command tail and keys, drive C: a temporary directory, and
// the screens written as --screens JSON.
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const { spawnSync } = require("child_process");
const { DosName } = require("./scenarios");
const { StartTime } = require("./start_time");

function RunPcsim(scenario, tickwavePath) {
  const workDir = fs.mkdtempSync(path.join(os.tmpdir(), "tickwave-pcsim-"));
  try {
    const driveDir = path.join(workDir, "c");
    const screensDir = path.join(workDir, "screens");
    fs.mkdirSync(driveDir);
    for (const [name, contents] of Object.entries(scenario.files ?? {})) {
      fs.mkdirSync(path.dirname(path.join(driveDir, name)), { recursive: true });
      fs.writeFileSync(path.join(driveDir, name), Buffer.from(contents, "latin1"));
    }
    for (const name of scenario.readOnly ?? []) fs.chmodSync(path.join(driveDir, name), 0o444);
    const args = [
      "--headless",
      `--drive=C:${driveDir}:rw`,
      `--host=${scenario.host ?? "plain"}`,
      `--adapter=${scenario.adapter ?? "vga"}`,
      `--tail=${scenario.tail}`,
      `--keys=${scenario.keys}`,
      `--screens=${screensDir}`,
      "--audio=off",
    ];
    args.push(`--start-time=${StartTime(scenario)}`);
    if (scenario.startMode !== undefined) args.push(`--start-mode=${scenario.startMode}`);
    const run = spawnSync(tickwavePath, args, { encoding: "utf8", timeout: 60000 });
    if (run.error) throw new Error(`${tickwavePath}: ${run.error.message}`);
    const result = {
      endReason: run.status === 3 ? "waited without keys" : "program ended",
      exitCode: run.status,
      screens: [],
      files: [],
      contents: {},
      log: run.stdout + run.stderr,
    };
    if (fs.existsSync(screensDir)) {
      // The numbered screens; the directory's marker file is not one.
      const screenNames = fs.readdirSync(screensDir).filter((name) => /^\d{3,}\.json$/.test(name));
      for (const name of screenNames.sort()) {
        result.screens.push(JSON.parse(fs.readFileSync(path.join(screensDir, name), "utf8")));
      }
    }
    for (const name of Object.keys(scenario.files ?? {})) {
      const filePath = path.join(driveDir, name);
      if (!fs.existsSync(filePath)) continue;
      const writable = (fs.statSync(filePath).mode & 0o200) !== 0;
      result.files.push({ name: DosName(scenario, name), attributes: writable ? 0x20 : 0x21 });
      result.contents[name.toUpperCase()] = fs.readFileSync(filePath);
    }
    return result;
  } finally {
    fs.rmSync(workDir, { recursive: true, force: true });
  }
}

module.exports = { RunPcsim };
