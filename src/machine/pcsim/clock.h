// Simulated time, the machine's one clock, counted in timer input clocks
// (1193180 Hz). Timer ticks every 65536 clocks update the BIOS tick count
// at 0040:006C (midnight roll-over at 1800B0h ticks, flag at 0040:0070).
// Real-time mode sleeps so that simulated time never runs ahead of the
// wall clock; headless mode never sleeps.
//
// The idle jump: a program that busy-waits on the DOS time of day polls it
// again and again. When two polls in a row (no other service call or port
// access between them) would see the same time, time jumps to the start of
// the next timer tick, so the wait costs no host CPU and still ends exactly
// at the tick where it would on a PC. The first poll after any other access
// never jumps, or every pause would grow by a tick.
#pragma once

#include <cstdint>

#include "machine/pcsim/settings.h"

namespace pcsim {

class Memory;

// A length of simulated time in billionths of a timer clock, worked out
// once from nanoseconds (a nanosecond is 1193180 billionths of a clock
// exactly), so that charging it on every access is one addition.
struct ClockCost {
  uint64_t billionths = 0;
};

class Clock {
 public:
  Clock(Memory& memory, uint32_t start_ticks, bool real_time);

  uint64_t clocks() const { return base_clocks_ + (fine_ + delay_fine_) / kBillionths; }
  uint64_t microseconds() const;
  // Timer ticks since the program started.
  uint64_t ticks_since_start() const { return clocks() / kClocksPerTick; }
  // The BIOS tick count since midnight (0040:006C), as the timer interrupt
  // has left it.
  uint32_t ticks_today() const;

  void Advance(uint64_t clocks);
  void AdvanceNs(uint32_t ns) { Charge(CostOfNs(ns)); }
  static ClockCost CostOfNs(uint64_t ns);
  // Lets `cost` pass, in billionths, so that many cheap accesses add up
  // exactly; whole clocks are taken out of the sum at the next Fold.
  void Charge(const ClockCost& cost) { fine_ += cost.billionths; }
  // The same for the program's delay loop, kept in a sum of its own: the
  // click burst alternates a port write and a loop 400 times, and with one
  // sum each call would wait for the previous one's store. The two sums
  // add up exactly as one would; Fold merges them.
  void ChargeDelay(const ClockCost& cost) { delay_fine_ += cost.billionths; }

  // The quiet: a time before which the machine's access boundary has
  // nothing to do (Machine::ServiceBoundary sets it). quiet() is whether
  // clocks() is still before it, in one compare of the sums, with no
  // division; EndQuiet makes the next access look.
  void SetQuietUntil(uint64_t clocks);
  void EndQuiet() {
    quiet_until_clocks_ = 0;
    quiet_fine_ = 0;
  }
  bool quiet() const { return fine_ + delay_fine_ < quiet_fine_; }
  // Moves time forward to `clocks` (no-op when already there or later).
  void AdvanceTo(uint64_t clocks);
  // Jumps to the start of the next timer tick.
  void AdvanceToNextTick();

  // The timer interrupt: counts every tick that simulated time has passed
  // into 0040:006C, rolling over at midnight (and setting 0040:0070).
  // Returns whether any tick was counted.
  bool DeliverTicks();

  // DOS time of day from the tick count, as DOS computes it: hours,
  // minutes, seconds, hundredths (which move in steps of 5 or 6).
  struct TimeOfDay {
    uint8_t hours, minutes, seconds, hundredths;
    bool operator==(const TimeOfDay&) const = default;
  };
  TimeOfDay TimeNow() const;
  static TimeOfDay TimeFromTicks(uint32_t ticks_since_midnight);
  // The tick count nearest to a time of day (which must be valid: hours
  // 0-23, minutes and seconds 0-59, hundredths 0-99), at most the day's
  // last tick. DOS shows it within a step of the time: 12:00:00.00 is
  // tick 1800B0h/2, which DOS shows as 11:59:59.99.
  static uint32_t TicksFromTime(const TimeOfDay& time);

  // Every service call and port access of the program starts with this
  // (the machine calls it); the idle jump counts on it.
  // Two flags, not a count: what the jump asks is only whether more than
  // one access came since the last poll, and a flag set costs no wait for
  // the previous access's store.
  void NoteAccess() {
    earlier_access_ = latest_access_;
    latest_access_ = true;
  }
  // The time-of-day poll of a service (INT 21h AH=2Ch), called from inside
  // the service call: applies the idle jump, then returns the time.
  TimeOfDay PollTimeOfDay();

  // Sleeps, in real-time mode, until the wall clock has caught up (within
  // kPaceSlackUs, so that a burst of cheap accesses does not turn into a
  // burst of tiny sleeps).
  // A host that fell behind by more than kMaxLagUs (stopped, swapped out)
  // does not make the machine race to catch up: the lag is forgotten.
  void Pace();
  // Whether Pace would sleep now.
  bool WouldSleep() const;
  // How far simulated time is ahead of the wall clock now, in nanoseconds
  // (0 in headless mode), from one reading of the wall clock, which
  // LastWallClocks keeps; and Pace for that figure: it sleeps only when
  // the figure is past kPaceSlackUs (so the common boundary, which does
  // not sleep, reads the clock once).
  int64_t AheadNs() const;
  void PaceAhead(int64_t ahead_ns);
  // How far simulated time is behind the wall clock (0 when not, and in
  // headless mode).
  uint64_t ClocksBehindWall() const;
  // The wall clock's now in simulated time: the clocks it has reached
  // (clocks() in headless mode). A real-time front end shows what the
  // program wrote at a given simulated time once the wall clock gets there.
  uint64_t WallClocks() const;
  // WallClocks as of the last reading of the wall clock (AheadNs, Pace,
  // WallClocks): for a check made at every access (is a picture due?),
  // which a reading a few microseconds old answers as well.
  uint64_t LastWallClocks() const;
  // Takes the wall clock's now as the present simulated time (RunProgram
  // calls it, so that the front end's set-up is not counted as lag).
  void SyncWallClock();
  // Longer than the viewer's click burst (about 15 ms at the default period
  // machine): the burst runs through without sleeping, and the machine
  // sleeps about once a timer tick while it types. What was drawn before
  // a sleep is shown before it (MachineObserver::OnBeforeSleep).
  static constexpr uint64_t kPaceSlackUs = 20'000;
  static constexpr uint64_t kMaxLagUs = 250'000;
  // How Pace sleeps off `ns` of simulated time ahead of the wall clock:
  // SleepNs unless a host sets its own, `sleeper(context, ns)` (a web page,
  // whose one thread must yield to the browser rather than block; a
  // terminal front end that reads its keys after each sleep); nullptr puts
  // SleepNs back.
  using Sleeper = void (*)(void* context, int64_t ns);
  void set_sleeper(Sleeper sleeper, void* context) {
    sleeper_ = sleeper;
    sleeper_context_ = context;
  }
  // nanosleep for `ns`, through any signal that interrupts it.
  static void SleepNs(int64_t ns);

 private:
  static constexpr uint64_t kBillionths = 1'000'000'000;

  // The most the quiet reaches past base_clocks_, so that its billionths
  // fit (a quiet is a timer tick at most; a longer one is only looked at
  // early).
  static constexpr uint64_t kMaxQuietClocks = uint64_t{1} << 32;

  Memory& memory_;
  // Takes the whole clocks of both sums into base_clocks_ and merges the
  // delay loops' sum into the other; the quiet is worked out again.
  void Fold();
  void PlaceQuiet();

  // The time is base_clocks_ + (fine_ + delay_fine_) / kBillionths. The
  // sums grow by the accesses between two folds (each service boundary
  // folds), far below their 64 bits.
  uint64_t base_clocks_ = 0;
  uint64_t fine_ = 0;        // billionths of a clock: accesses and services
  uint64_t delay_fine_ = 0;  // billionths of a clock: the delay loops
  uint64_t quiet_until_clocks_ = 0;
  uint64_t quiet_fine_ = 0;  // the quiet's end past base_clocks_, in billionths
  uint64_t ticks_applied_ = 0;
  bool real_time_;
  int64_t wall_start_ns_ = 0;
  mutable int64_t last_wall_ns_ = 0;  // the last reading, from wall_start_ns_
  // The wall clock now, from wall_start_ns_, kept as the last reading.
  int64_t ReadWallNs() const;
  Sleeper sleeper_ = nullptr;
  void* sleeper_context_ = nullptr;
  bool latest_access_ = false;   // an access since the last poll
  bool earlier_access_ = false;  // and one before that
  bool polled_ = false;
  bool last_poll_consecutive_ = false;  // it followed a poll with nothing between
  TimeOfDay last_poll_time_{};
};

}  // namespace pcsim
