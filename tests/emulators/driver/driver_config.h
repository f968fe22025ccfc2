// The test driver's instructions, read from TWDRIVE.CFG in the current
// directory, one `name=value` a line:
//
//   program=TICKWAVE.EXE      the program to run
//   tail= NOTES.TXT f         its command tail, as DOS passes it
//   keys=3@8,SPACE            the key script: KEY@TICK or KEY, comma-separated
//   windows=0400              answer INT 2Fh AX=160Ah as this Windows version
//   attrib=NOTES.TXT,01       set a file's attributes (hex) before the run
//   start=786520              the BIOS tick count (decimal) at the start
//                             (INT 1Ah AH=01h); without it the clock runs on
//   mode=07                   the video mode (hex) the program finds; 03
//                             without it
#pragma once

#include <cstdint>

#include "driver_state.h"

constexpr uint16_t kMaxAttributeSettings = 4;

struct AttributeSetting {
  char name[80];
  uint16_t attributes;
};

struct DriverConfig {
  char program[80];
  uint8_t command_tail[128];  // length byte, text, 0Dh
  uint16_t windows_version;   // 0: pass INT 2Fh on
  AttributeSetting attribute_settings[kMaxAttributeSettings];
  uint16_t attribute_setting_count;
  uint32_t start_ticks;  // ticks since midnight, below 1800B0h
  uint8_t has_start_ticks;
  uint8_t start_mode;
};

// Parses the text of the file; the keys go to `state`. False on a line it
// does not understand (an unknown key name, a bad number).
bool ParseDriverConfig(const char* text, uint16_t length, DriverConfig& config, DriverState& state);
