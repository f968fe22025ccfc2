// The time of day a scenario starts at: `startTime` ("HH:MM:SS.cc"), or
// kDefaultStartTime; as the BIOS tick count, the tick nearest to it,
// computed as the simulated PC's --start-time computes it
// (Clock::TicksFromTime).
//
// The default is ten seconds after midnight, not the simulated PC's noon:
// DOSBox-X reads the time from the ticks with a timer of 1193182 Hz in
// floating point, DOS with 1193180 Hz in integers, and the two read every
// tick alike only in the first 70 seconds of the day (up to tick 1274);
// by noon DOSBox-X is 7 hundredths behind, enough to turn some slow
// pauses from two ticks into three.
"use strict";

const kTicksPerDay = 0x1800b0;
const kDefaultStartTime = "00:00:10.00";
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

function StartTime(scenario) {
  return scenario.startTime ?? kDefaultStartTime;
}

function StartTicks(scenario) {
  return TicksFromTime(StartTime(scenario));
}

module.exports = { StartTime, StartTicks, TicksFromTime };
