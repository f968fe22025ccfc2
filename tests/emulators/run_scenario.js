#!/usr/bin/env node
// Runs one scenario of lib/scenarios.js on one machine and checks it:
//   node run_scenario.js --machine=pcsim|dosbox|dosboxx --scenario=NAME
//        --tickwave=build/tickwave --dos=build/dos [--dump=DIR] [--reference=none]
// pcsim: the run must meet the scenario's expectations. dosbox, dosboxx:
// the same, and its screens and files must agree with the simulated PC's.
// --dump writes the screens as NNN.json (the --screens format).
// `node run_scenario.js --list` prints the scenario names.
"use strict";

const fs = require("fs");
const path = require("path");
const { kScenarios } = require("./lib/scenarios");
const { CheckExpectations, CompareRuns } = require("./lib/compare");
const { RunPcsim } = require("./lib/run_pcsim");
const { RunDosbox } = require("./lib/run_dosbox");
const { RunDosboxX } = require("./lib/run_dosboxx");

function Options() {
  const options = {};
  for (const arg of process.argv.slice(2)) {
    const match = /^--([a-z]+)(?:=(.*))?$/.exec(arg);
    if (!match) throw new Error(`unknown argument ${arg}`);
    options[match[1]] = match[2] ?? true;
  }
  return options;
}

function Dump(run, dir) {
  fs.mkdirSync(dir, { recursive: true });
  run.screens.forEach((screen, i) => {
    fs.writeFileSync(path.join(dir, `${String(i + 1).padStart(3, "0")}.json`), JSON.stringify(screen) + "\n");
  });
}

async function RunOn(machine, scenario, options) {
  switch (machine) {
    case "pcsim": return RunPcsim(scenario, options.tickwave);
    case "dosbox": return RunDosbox(scenario, options.dos);
    case "dosboxx": return RunDosboxX(scenario, options.dos);
    default: throw new Error(`unknown machine ${machine}`);
  }
}

async function Main() {
  const options = Options();
  if (options.list) {
    for (const scenario of kScenarios) console.log(scenario.name);
    return 0;
  }
  const scenario = kScenarios.find((s) => s.name === options.scenario);
  if (!scenario) throw new Error(`no scenario ${options.scenario}`);
  if (options.machine === "dosbox" && scenario.host === "lfn") {
    console.log(`${scenario.name} on dosbox: skipped, DOSBox 0.74 offers no long-name services`);
    return 77;
  }
  const notHere = scenario.notOn?.[options.machine];
  if (notHere) {
    console.log(`${scenario.name} on ${options.machine}: skipped, ${notHere}`);
    return 77;
  }
  const havePcsim = options.tickwave !== undefined && fs.existsSync(options.tickwave);
  if (options.machine === "pcsim" && !havePcsim) {
    console.log(`${scenario.name} on pcsim: pending, no ${options.tickwave}`);
    return 77;
  }
  const run = await RunOn(options.machine, scenario, options);
  if (options.dump) Dump(run, options.dump);
  const faults = CheckExpectations(scenario, run, options.machine).map((f) => `${options.machine}: ${f}`);
  if (options.machine !== "pcsim" && options.reference !== "none" && !havePcsim) {
    console.log(`  comparison with the simulated PC pending: no ${options.tickwave}`);
  } else if (options.machine !== "pcsim" && options.reference !== "none") {
    const reference = RunPcsim(scenario, options.tickwave);
    faults.push(...CompareRuns(scenario, run, reference, [options.machine, "pcsim"]));
  }
  const ticks = run.screens.map((s) => s.tick).join(",");
  console.log(`${scenario.name} on ${options.machine}: ${run.screens.length} screens (ticks ${ticks}), ${run.endReason}`);
  for (const fault of faults) console.log(`  ${fault}`);
  console.log(faults.length === 0 ? "1 passed, 0 failed" : "0 passed, 1 failed");
  return faults.length === 0 ? 0 : 1;
}

Main().then((code) => process.exit(code), (error) => {
  console.error(error.stack ?? String(error));
  process.exit(2);
});
