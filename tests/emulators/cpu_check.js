#!/usr/bin/env node
// TICKWAVE.EXE on processors older than the 386, in DOSBox-X (cputype
// 8086 and 286): it must say "This program needs a 386 or later." and end
// with exit code 1 at once, before any instruction of a later processor.
//   node cpu_check.js --dos=build/dos
"use strict";

const fs = require("fs");
const path = require("path");
const { Emulators, WithOneRetryOnTrap } = require("./lib/run_dosboxx");

const kMessage = "This program needs a 386 or later.\r\n";

async function RunOn(cputype, exe) {
  const config = [
    "[dosbox]", "machine=svga_s3", "[cpu]", "core=normal", `cputype=${cputype}`, "cycles=fixed 3000",
    "[autoexec]", "mount c .", "c:", "TICKWAVE.EXE > OUT.TXT", "if errorlevel 1 echo exit code 1 >> OUT.TXT",
    "echo TW-RUN-ENDED", "",
  ].join("\n");
  const ci = await Emulators().dosboxXNode([config, { path: "TICKWAVE.EXE", contents: new Uint8Array(exe) }]);
  try {
    let stdout = "";
    await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`${cputype}: no end in 60 s`)), 60000);
      ci.events().onStdout((message) => {
        stdout += message;
        if (stdout.includes("TW-RUN-ENDED")) {
          clearTimeout(timer);
          resolve();
        }
      });
    });
    return Buffer.from(await ci.fsReadFile("OUT.TXT")).toString("latin1");
  } finally {
    await ci.exit().catch(() => {});
  }
}

async function Main() {
  const dos = process.argv.find((arg) => arg.startsWith("--dos=")).slice(6);
  const exe = fs.readFileSync(path.join(dos, "TICKWAVE.EXE"));
  let failed = 0;
  for (const cputype of ["8086", "286"]) {
    const output = await WithOneRetryOnTrap(() => RunOn(cputype, exe));
    const ok = output.replace(/ +\r\n/g, "\r\n") === `${kMessage}exit code 1\r\n`;
    console.log(`${cputype}: ${JSON.stringify(output)} ${ok ? "as expected" : "WRONG"}`);
    if (!ok) ++failed;
  }
  console.log(`${2 - failed} passed, ${failed} failed`);
  return failed === 0 ? 0 : 1;
}

Main().then((code) => process.exit(code), (error) => {
  console.error(error.stack ?? String(error));
  process.exit(2);
});
