// What the test driver knows while the program under test runs: the key
// script, the tick count since the program's start, and where snapshots
// of the screen go. The interrupt entries of hooks.S reach it through
// OnKeyWait and OnTimerTick.
#pragma once

#include <cstdint>

#include "machine/machine.h"

constexpr uint16_t kMaxScriptKeys = 64;
constexpr uint16_t kNoTick = 0xFFFF;

struct ScriptKey {
  uint16_t key_word;
  uint16_t at_tick;  // kNoTick: when the program next waits for a key
};

// How the run of the program ended.
enum class EndReason : uint8_t {
  kProgramEnded = 0,       // the program ended by itself
  kWaitedWithoutKeys = 1,  // it waited for a key with none left; the driver ended it
  kExecFailed = 2,         // DOS could not start it
};

struct DriverState {
  ScriptKey keys[kMaxScriptKeys];
  uint16_t key_count;
  uint16_t next_key;
  volatile uint8_t child_running;
  volatile uint32_t ticks;
  EndReason end_reason;
  uint16_t snapshot_segment;  // DOS memory block for the snapshots
  uint8_t snapshot_capacity;
  uint8_t snapshot_count;   // stored
  uint8_t snapshots_taken;  // including those that found no room
};

extern DriverState g_driver;

// Interrupt entries and the vectors they chain to (hooks.S).
extern "C" void Int16Entry();
extern "C" void Int1CEntry();
extern "C" void Int2FEntry();
extern "C" FarPointer old_int16;
extern "C" FarPointer old_int1c;
extern "C" FarPointer old_int2f;
extern "C" uint16_t windows_version;
extern "C" volatile uint8_t key_given_in_wait;
