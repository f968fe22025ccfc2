// One scenario in Debian's DOSBox (0.74): SDL's dummy video and audio
// drivers, a fixed number of cycles, drive C: a temporary directory, and
// the commands in RUN.BAT, which ends with `exit`.
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const { spawnSync } = require("child_process");
const { DosRunFiles } = require("./dos_run_dir");
const { ParseDriverOutput } = require("./driver_output");

const kTimeoutMs = 120000;

function DosboxConfig(driveDir, adapter) {
  return [
    "[sdl]", "output=surface", "",
    "[dosbox]", `machine=${adapter === "ega" ? "ega" : "svga_s3"}`, "memsize=16", "",
    "[cpu]", "core=normal", "cputype=386", "cycles=fixed 20000", "",
    "[mixer]", "nosound=true", "",
    "[speaker]", "pcspeaker=true", "",
    "[autoexec]", `mount c "${driveDir}"`, "c:", "RUN.BAT", "",
  ].join("\n");
}

function RunDosbox(scenario, dosDir) {
  const workDir = fs.mkdtempSync(path.join(os.tmpdir(), "tickwave-dosbox-"));
  try {
    const driveDir = path.join(workDir, "c");
    fs.mkdirSync(driveDir);
    for (const file of DosRunFiles(scenario, dosDir)) {
      fs.mkdirSync(path.dirname(path.join(driveDir, file.name)), { recursive: true });
      fs.writeFileSync(path.join(driveDir, file.name), file.data);
    }
    const configPath = path.join(workDir, "dosbox.conf");
    fs.writeFileSync(configPath, DosboxConfig(driveDir, scenario.adapter));
    const run = spawnSync("dosbox", ["-conf", configPath], {
      cwd: workDir,
      env: { ...process.env, SDL_VIDEODRIVER: "dummy", SDL_AUDIODRIVER: "dummy", HOME: workDir },
      timeout: kTimeoutMs,
      encoding: "latin1",
    });
    if (run.error) throw new Error(`dosbox: ${run.error.message}`);
    const outPath = path.join(driveDir, "TWDRIVE.OUT");
    if (!fs.existsSync(outPath)) {
      throw new Error(`dosbox left no TWDRIVE.OUT (exit ${run.status}): ${run.stdout}${run.stderr}`);
    }
    const result = ParseDriverOutput(fs.readFileSync(outPath));
    result.contents = {};
    for (const name of Object.keys(scenario.files ?? {})) {
      const filePath = path.join(driveDir, name);
      if (fs.existsSync(filePath)) result.contents[name.toUpperCase()] = fs.readFileSync(filePath);
    }
    return result;
  } finally {
    fs.rmSync(workDir, { recursive: true, force: true });
  }
}

module.exports = { RunDosbox };
