// The time of day a scenario starts at, as the BIOS tick count: the tick
// nearest to `startTime` ("HH:MM:SS.cc"), computed as the simulated PC's
// --start-time computes it (Clock::TicksFromTime); noon without one, the
// simulated PC's default (tick 1800B0h/2, which DOS shows as 11:59:59.99).
"use strict";

const kTicksPerDay = 0x1800b0;
const kTimerHz = 1193180;
const kClocksPerTick = 65536;

function TicksFromTime(text) {
  const match = /^(\d\d):(\d\d):(\d\d)\.(\d\d)$/.exec(text);
  if (!match) throw new Error(`start time ${text}: not HH:MM:SS.cc`);
  const [hours, minutes, seconds, hundredths] = match.slice(1).map(Number);
  if (hours > 23 || minutes > 59 || seconds > 59) throw new Error(`start time ${text}: no such time`);
  const total = ((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths;
  const scaled = kClocksPerTick * 100;
  const ticks = Math.floor((total * kTimerHz + scaled / 2) / scaled);
  return Math.min(ticks, kTicksPerDay - 1);
}

function StartTicks(scenario) {
  return scenario.startTime === undefined ? kTicksPerDay / 2 : TicksFromTime(scenario.startTime);
}

module.exports = { StartTicks, TicksFromTime };
