// Simulated time, the machine's one clock, counted in timer input clocks
// (1193180 Hz). Timer ticks every 65536 clocks update the BIOS tick count
// at 0040:006C (midnight roll-over at 1800B0h ticks, flag at 0040:0070).
// Real-time mode sleeps so that simulated time never runs ahead of the
// wall clock; headless mode never sleeps.
#pragma once

#include <cstdint>

#include "platform/pcsim/settings.h"

namespace pcsim {

class Memory;

class Clock {
 public:
  Clock(Memory& memory, uint32_t start_ticks, bool real_time);

  uint64_t clocks() const { return clocks_; }
  uint64_t microseconds() const;
  // Timer ticks since the program started.
  uint64_t ticks_since_start() const { return clocks_ / kClocksPerTick; }
  // The BIOS tick count since midnight (0040:006C).
  uint32_t ticks_today() const;

  void Advance(uint64_t clocks);
  void AdvanceNs(uint32_t ns);
  // Jumps to the start of the next timer tick.
  void AdvanceToNextTick();

  // DOS time of day from the tick count, as DOS computes it: hours,
  // minutes, seconds, hundredths (which move in steps of 5 or 6).
  struct TimeOfDay {
    uint8_t hours, minutes, seconds, hundredths;
  };
  TimeOfDay TimeNow() const;

  // Sleeps, in real-time mode, until the wall clock has caught up.
  void Pace();

 private:
  void ApplyTicks();

  Memory& memory_;
  uint64_t clocks_ = 0;
  uint64_t ticks_applied_ = 0;
  uint32_t start_ticks_;
  bool real_time_;
  int64_t wall_start_ns_ = 0;
};

}  // namespace pcsim
