// The viewer's one clock and one pause, and the speed that chooses the
// pause after each typed byte's click.
#pragma once

#include <cstdint>

#include "program/runtime/real6.h"

// The values of SpeedSetting, as the program stores them.
enum class Speed : uint16_t {
  Middle = 0,  // PauseSeconds(0.003) per byte; key '2'
  Fast = 1,    // no pause; key '3'
  Slow = 2,    // PauseSeconds(0.1) per byte; key '1'
};
constexpr Speed SpeedMiddle = Speed::Middle;
constexpr Speed SpeedFast = Speed::Fast;
constexpr Speed SpeedSlow = Speed::Slow;

// The current speed, SpeedMiddle at start; keys 1 2 3 change it while
// the file is typed.
extern Speed SpeedSetting;

// The pause lengths the viewer uses.
constexpr Real6 kStartPauseSeconds = Real6::Constant(1.0);
constexpr Real6 kMiddlePauseSeconds = Real6::Constant(0.003);
constexpr Real6 kSlowPauseSeconds = Real6::Constant(0.1);
constexpr Real6 kBeepSeconds = Real6::Constant(0.03);

// Seconds since midnight from the DOS clock, 0 <= value < 86400. The clock
// moves with the BIOS timer tick, in steps of 0.05 or 0.06 s.
Real6 ClockSeconds();

// Polls ClockSeconds until at least `request` seconds have passed, across
// midnight too. Reads the clock at least twice.
void PauseSeconds(const Real6& request);

// The pause that follows each byte's click at the current speed.
void SpeedPause();
