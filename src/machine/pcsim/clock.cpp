#include "machine/pcsim/clock.h"

#include <time.h>
#include <cerrno>

#include "machine/pcsim/bios_data.h"
#include "machine/pcsim/memory.h"

namespace pcsim {

namespace {

int64_t WallNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

uint32_t TickCount(const Memory& memory) {
  return memory.Word(bda::At(bda::kTickCount)) |
         (static_cast<uint32_t>(memory.Word(bda::At(bda::kTickCount + 2))) << 16);
}

void SetTickCount(Memory& memory, uint32_t ticks) {
  memory.SetWord(bda::At(bda::kTickCount), static_cast<uint16_t>(ticks));
  memory.SetWord(bda::At(bda::kTickCount + 2), static_cast<uint16_t>(ticks >> 16));
}

}  // namespace

Clock::Clock(Memory& memory, uint32_t start_ticks, bool real_time)
    : memory_(memory), real_time_(real_time) {
  SetTickCount(memory_, start_ticks % kTicksPerDay);
  memory_.SetByte(bda::At(bda::kMidnightFlag), 0);
  if (real_time_) SyncWallClock();
}

uint64_t Clock::microseconds() const { return clocks() * 1'000'000 / kTimerHz; }

uint32_t Clock::ticks_today() const { return TickCount(memory_); }

void Clock::Fold() {
  const uint64_t sum = fine_ + delay_fine_;
  base_clocks_ += sum / kBillionths;
  fine_ = sum % kBillionths;
  delay_fine_ = 0;
  PlaceQuiet();
}

void Clock::PlaceQuiet() {
  const uint64_t ahead =
      quiet_until_clocks_ > base_clocks_ ? quiet_until_clocks_ - base_clocks_ : 0;
  quiet_fine_ = (ahead < kMaxQuietClocks ? ahead : kMaxQuietClocks) * kBillionths;
}

void Clock::SetQuietUntil(uint64_t clocks) {
  quiet_until_clocks_ = clocks;
  Fold();
}

void Clock::Advance(uint64_t clocks) {
  Fold();
  base_clocks_ += clocks;
  PlaceQuiet();
}

// ns * 1193180 / 1e9 clocks, as billionths of a clock.
ClockCost Clock::CostOfNs(uint64_t ns) { return ClockCost{ns * kTimerHz}; }

void Clock::AdvanceTo(uint64_t clocks) {
  Fold();
  if (clocks > base_clocks_) {
    base_clocks_ = clocks;
    fine_ = 0;
    PlaceQuiet();
  }
}

void Clock::AdvanceToNextTick() { AdvanceTo((ticks_since_start() + 1) * kClocksPerTick); }

// INT 08h as the BIOS runs it: count the tick, and at 1800B0h ticks start
// the day again and note the midnight for DOS.
bool Clock::DeliverTicks() {
  const uint64_t due = ticks_since_start();
  if (ticks_applied_ >= due) return false;
  uint32_t ticks = TickCount(memory_);
  while (ticks_applied_ < due) {
    ++ticks_applied_;
    if (++ticks >= kTicksPerDay) {
      ticks = 0;
      memory_.SetByte(bda::At(bda::kMidnightFlag), 1);
    }
  }
  SetTickCount(memory_, ticks);
  return true;
}

// DOS turns the tick count into hundredths with the timer's rate:
// hundredths = ticks * 65536 * 100 / 1193180, so they advance in steps of
// 5 or 6 and the day ends at 23:59:59.99 at the latest.
Clock::TimeOfDay Clock::TimeFromTicks(uint32_t ticks_since_midnight) {
  const uint64_t total =
      static_cast<uint64_t>(ticks_since_midnight % kTicksPerDay) * kClocksPerTick * 100 / kTimerHz;
  TimeOfDay t{};
  t.hours = static_cast<uint8_t>(total / 360000);
  t.minutes = static_cast<uint8_t>(total / 6000 % 60);
  t.seconds = static_cast<uint8_t>(total / 100 % 60);
  t.hundredths = static_cast<uint8_t>(total % 100);
  return t;
}

uint32_t Clock::TicksFromTime(const TimeOfDay& time) {
  const uint64_t hundredths =
      ((time.hours * 60ull + time.minutes) * 60 + time.seconds) * 100 + time.hundredths;
  constexpr uint64_t kHundredthsPerTickScaled = kClocksPerTick * 100;  // over kTimerHz
  const uint64_t ticks =
      (hundredths * kTimerHz + kHundredthsPerTickScaled / 2) / kHundredthsPerTickScaled;
  return static_cast<uint32_t>(ticks < kTicksPerDay ? ticks : kTicksPerDay - 1);
}

Clock::TimeOfDay Clock::TimeNow() const { return TimeFromTicks(ticks_today()); }

Clock::TimeOfDay Clock::PollTimeOfDay() {
  DeliverTicks();
  TimeOfDay now = TimeNow();
  // Only this poll's own service call since the previous poll: the program
  // is spinning on the clock, and nothing can change before the next tick.
  // The first poll after any other access may be the start reading of a
  // pause, which the pause does not compare with its request; so the jump
  // waits until the previous poll was itself a spinning one. A pause of
  // 0 s (two equal readings) then ends at once, and every pause ends at the
  // same tick as on a PC.
  const bool consecutive = polled_ && !earlier_access_;
  if (consecutive && last_poll_consecutive_ && now == last_poll_time_) {
    AdvanceToNextTick();
    DeliverTicks();
    now = TimeNow();
  }
  polled_ = true;
  last_poll_consecutive_ = consecutive;
  latest_access_ = false;
  earlier_access_ = false;
  last_poll_time_ = now;
  return now;
}

void Clock::SyncWallClock() {
  wall_start_ns_ = WallNs() - static_cast<int64_t>(microseconds()) * 1000;
  last_wall_ns_ = static_cast<int64_t>(microseconds()) * 1000;
}

int64_t Clock::ReadWallNs() const {
  last_wall_ns_ = WallNs() - wall_start_ns_;
  return last_wall_ns_;
}

namespace {

uint64_t ClocksOfWallNs(int64_t wall_ns) {
  if (wall_ns <= 0) return 0;
  return static_cast<uint64_t>(wall_ns) / 1000 * kTimerHz / 1'000'000;
}

}  // namespace

uint64_t Clock::WallClocks() const {
  if (!real_time_) return clocks();
  return ClocksOfWallNs(ReadWallNs());
}

uint64_t Clock::LastWallClocks() const {
  if (!real_time_) return clocks();
  return ClocksOfWallNs(last_wall_ns_);
}

bool Clock::WouldSleep() const { return AheadNs() > static_cast<int64_t>(kPaceSlackUs) * 1000; }

int64_t Clock::AheadNs() const {
  if (!real_time_) return 0;
  return static_cast<int64_t>(microseconds()) * 1000 - ReadWallNs();
}

uint64_t Clock::ClocksBehindWall() const {
  if (!real_time_) return 0;
  const int64_t behind_ns = ReadWallNs() - static_cast<int64_t>(microseconds()) * 1000;
  if (behind_ns <= 0) return 0;
  return static_cast<uint64_t>(behind_ns) / 1000 * kTimerHz / 1'000'000;
}

void Clock::Pace() {
  if (!real_time_) return;
  PaceAhead(AheadNs());
}

void Clock::SleepNs(int64_t ns) {
  timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
  }
}

void Clock::PaceAhead(int64_t ahead_ns) {
  if (!real_time_) return;
  if (ahead_ns < -static_cast<int64_t>(kMaxLagUs) * 1000) {
    SyncWallClock();
    return;
  }
  if (ahead_ns <= static_cast<int64_t>(kPaceSlackUs) * 1000) return;
  if (sleeper_ != nullptr) {
    sleeper_(sleeper_context_, ahead_ns);
  } else {
    SleepNs(ahead_ns);
  }
  ReadWallNs();  // the sleep's end, for LastWallClocks
}

}  // namespace pcsim
