// The one clock: DOS time of day from the tick count, the midnight
// roll-over, and the idle jump of a program spinning on the time of day.
#include "machine/pcsim/clock.h"

#include <chrono>
#include <thread>

#include "machine/pcsim/bios_data.h"
#include "machine/pcsim/keyboard.h"
#include "machine/pcsim/memory.h"
#include "machine_fixture.h"

namespace pcsim::testing {
namespace {

struct TicksToTime {
  uint32_t ticks;
  Clock::TimeOfDay time;
};

constexpr TicksToTime kTicksToTime[] = {
    {0, {0, 0, 0, 0}},
    {1, {0, 0, 0, 5}},
    {2, {0, 0, 0, 10}},
    {3, {0, 0, 0, 16}},  // a step of 6
    {18, {0, 0, 0, 98}},
    {19, {0, 0, 1, 4}},
    {0x10007, {0, 59, 59, 98}},  // the hour is not a whole number of ticks
    {0x10008, {1, 0, 0, 3}},
    {kTicksPerDay / 2, {11, 59, 59, 99}},
    {kTicksPerDay / 2 + 1, {12, 0, 0, 5}},
    {kTicksPerDay - 1, {23, 59, 59, 94}},
};

TEST(ClockTime, HundredthsFollowTheTickCountAsDosComputesThem) {
  for (const TicksToTime& c : kTicksToTime) {
    EXPECT_EQ(Clock::TimeFromTicks(c.ticks), c.time) << "ticks " << c.ticks;
  }
}

TEST(ClockTime, HundredthsAdvanceInStepsOfFiveOrSix) {
  uint32_t previous = 0;
  for (uint32_t tick = 1; tick < 2000; ++tick) {
    const Clock::TimeOfDay t = Clock::TimeFromTicks(tick);
    const uint32_t hundredths =
        ((t.hours * 60u + t.minutes) * 60u + t.seconds) * 100u + t.hundredths;
    const uint32_t step = hundredths - previous;
    ASSERT_TRUE(step == 5 || step == 6) << "tick " << tick << " step " << step;
    previous = hundredths;
  }
}

struct StartTime {
  Clock::TimeOfDay time;
  uint32_t ticks;
  Clock::TimeOfDay shown;  // what DOS reads back at that tick
};

constexpr StartTime kStartTimes[] = {
    {{0, 0, 0, 0}, 0, {0, 0, 0, 0}},
    {{12, 0, 0, 0}, kTicksPerDay / 2, {11, 59, 59, 99}},  // noon, the default
    {{6, 54, 50, 0}, 453'159, {6, 54, 49, 98}},
    {{0, 0, 0, 3}, 1, {0, 0, 0, 5}},  // nearer to tick 1 than to tick 0
    {{0, 0, 0, 2}, 0, {0, 0, 0, 0}},
    {{23, 59, 59, 0}, 1'573'022, {23, 59, 59, 0}},
    {{23, 59, 59, 99}, kTicksPerDay - 1, {23, 59, 59, 94}},  // not the next day's tick 0
};

TEST(ClockTime, StartTimeIsTheNearestTickAndDosReadsItBack) {
  for (const StartTime& c : kStartTimes) {
    EXPECT_EQ(Clock::TicksFromTime(c.time), c.ticks)
        << int{c.time.hours} << ":" << int{c.time.minutes};
    EXPECT_EQ(Clock::TimeFromTicks(c.ticks), c.shown) << c.ticks;
  }
}

TEST_F(MachineTest, StartTicksAreTheTickCountAndTheDosTimeAtStart) {
  MachineSettings settings;
  settings.start_ticks = Clock::TicksFromTime({6, 54, 50, 0});
  Start(settings);
  EXPECT_EQ(machine::ReadFar16(0x40, 0x6C) | (machine::ReadFar16(0x40, 0x6E) << 16), 453'159);
  const ServiceRegisters time = Call(0x21, ServiceRegisters{0x2C00, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(time.cx, 0x0636);  // 06:54
  EXPECT_EQ(time.dx, 0x3162);  // 49.98
  EXPECT_EQ(m().memory().Byte(bda::At(bda::kMidnightFlag)), 0);
}

TEST_F(MachineTest, DosTimeRollsOverAtMidnightAndTheBiosNotesTheDay) {
  MachineSettings settings;
  settings.start_ticks = kTicksPerDay - 1;
  Start(settings);
  m().clock().AdvanceToNextTick();
  const ServiceRegisters time = Call(0x21, ServiceRegisters{0x2C00, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(time.cx, 0x0000);
  EXPECT_EQ(time.dx, 0x0000);
  EXPECT_EQ(m().clock().ticks_today(), 0u);
  EXPECT_EQ(m().memory().Byte(bda::At(bda::kMidnightFlag)), 1);
}

TEST(ClockTicks, MidnightRollsTheCountOverAndSetsTheFlag) {
  Memory memory;
  Clock clock(memory, kTicksPerDay - 2, false);
  clock.Advance(kClocksPerTick);
  clock.DeliverTicks();
  EXPECT_EQ(clock.ticks_today(), kTicksPerDay - 1);
  EXPECT_EQ(memory.Byte(bda::At(bda::kMidnightFlag)), 0);
  clock.Advance(kClocksPerTick);
  clock.DeliverTicks();
  EXPECT_EQ(clock.ticks_today(), 0u);
  EXPECT_EQ(memory.Byte(bda::At(bda::kMidnightFlag)), 1);
  EXPECT_EQ(clock.ticks_since_start(), 2u);
}

TEST(ClockTicks, CostsAddUpExactlyInTimerClocks) {
  Memory memory;
  Clock clock(memory, 0, false);
  for (int i = 0; i < 1000; ++i) clock.AdvanceNs(1000);  // 1 ms in 1 us steps
  EXPECT_EQ(clock.clocks(), 1193u);
  EXPECT_EQ(clock.microseconds(), 999u);  // 1193 clocks are 999.8 us
}

// The quiet ends exactly when clocks() reaches its end, whatever mix of
// charges, delay-loop charges and advances came before, and across the
// folds that SetQuietUntil makes.
TEST(ClockQuiet, EndsExactlyWhenTheTimeReachesIt) {
  struct Step {
    uint64_t ns, delay_ns, advance_clocks;
  };
  for (const Step step : {Step{1000, 0, 0}, Step{837, 33'800, 0}, Step{999'999, 1, 0},
                          Step{0, 338 * 100, 0}, Step{12'345, 7, 3}, Step{0, 0, 1}}) {
    Memory memory;
    Clock clock(memory, 0, false);
    const ClockCost cost = Clock::CostOfNs(step.ns);
    const ClockCost delay = Clock::CostOfNs(step.delay_ns);
    for (uint64_t until = 5; until < 3 * kClocksPerTick; until += kClocksPerTick + 7) {
      clock.SetQuietUntil(until);
      while (clock.quiet()) {
        ASSERT_LT(clock.clocks(), until) << step.ns;
        clock.Charge(cost);
        clock.ChargeDelay(delay);
        if (step.advance_clocks != 0) clock.Advance(step.advance_clocks);
      }
      EXPECT_GE(clock.clocks(), until) << step.ns;
    }
    clock.EndQuiet();
    EXPECT_FALSE(clock.quiet());
  }
}

// In real time, a host that falls far behind (stopped, swapped out) drops
// the lag at the next pace instead of racing to catch up; a short lag is
// kept and caught up. Real sleeps, with wide margins either side of the
// quarter second.
TEST(ClockPace, ALagOverAQuarterSecondIsForgottenAShortOneIsNot) {
  Memory memory;
  Clock clock(memory, 0, true);
  clock.SyncWallClock();
  constexpr uint64_t kClocksPerMs = kTimerHz / 1000;
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  clock.Pace();
  EXPECT_GE(clock.ClocksBehindWall(), 50 * kClocksPerMs);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  ASSERT_GE(clock.ClocksBehindWall(), 600 * kClocksPerMs);
  clock.Pace();
  EXPECT_LT(clock.ClocksBehindWall(), 150 * kClocksPerMs);
}

// The program's counting loop costs its length times the period machine's
// iteration, exactly, whatever lengths follow one another; none for a
// length below 1.
TEST_F(MachineTest, DelayLoopCostsItsCountTimesTheIterationInSimulatedTime) {
  const uint64_t iteration_ns = m().settings().period.delay_loop_iteration_ns;
  struct Loop {
    int16_t count;
    uint64_t ns;
  };
  const Loop loops[] = {
      {100, 100 * iteration_ns},    {0, 0}, {-5, 0}, {1, iteration_ns}, {100, 100 * iteration_ns},
      {32767, 32767 * iteration_ns}};
  // One clock charged alongside: the fractions of a clock add up across
  // the loops as they do on the machine.
  Memory memory;
  Clock expected(memory, 0, false);
  expected.Advance(m().clock().clocks());
  for (const Loop& loop : loops) {
    expected.Charge(Clock::CostOfNs(loop.ns));
    m().SpendDelayLoop(loop.count);
    EXPECT_EQ(m().clock().clocks(), expected.clocks()) << loop.count;
  }
}

// The loop is no access: a tick that passes in it is counted, and a key
// due at it comes in, at the program's next access, as its interrupt would
// on a PC in the middle of the loop.
TEST_F(MachineTest, TickAndKeyDueInADelayLoopComeInAtTheNextAccess) {
  std::vector<ScriptedKey> keys;
  std::string error;
  ASSERT_TRUE(ParseKeyList("a@1", keys, error)) << error;
  m().keyboard().Script(keys);
  auto buffer_empty = [this] {
    return m().memory().Word(bda::At(bda::kKeyHead)) == m().memory().Word(bda::At(bda::kKeyTail));
  };
  machine::InPort8(0x61);
  const uint32_t ticks_before = m().clock().ticks_today();
  while (m().clock().ticks_since_start() < 1) m().SpendDelayLoop(32767);
  EXPECT_EQ(m().clock().ticks_today(), ticks_before);
  EXPECT_TRUE(buffer_empty());
  machine::InPort8(0x61);
  EXPECT_EQ(m().clock().ticks_today(), ticks_before + 1);
  EXPECT_FALSE(buffer_empty());
}

// A poll of the time of day as INT 21h AH=2Ch makes it: one access.
class IdleJump : public MachineTest {
 protected:
  Clock::TimeOfDay Poll() {
    m().clock().NoteAccess();
    return m().clock().PollTimeOfDay();
  }
};

TEST_F(IdleJump, TheFirstTwoPollsOfAPauseDoNotJumpTheThirdDoes) {
  Clock& clock = m().clock();
  const uint64_t start_tick = clock.ticks_since_start();
  const Clock::TimeOfDay t0 = Poll();
  const Clock::TimeOfDay t1 = Poll();
  // Two equal readings: a pause of 0 s ends here, as on a PC.
  EXPECT_EQ(t0, t1);
  EXPECT_EQ(clock.ticks_since_start(), start_tick);
  const Clock::TimeOfDay t2 = Poll();
  EXPECT_EQ(clock.ticks_since_start(), start_tick + 1);
  EXPECT_EQ(clock.clocks(), (start_tick + 1) * kClocksPerTick);  // exactly at the tick
  EXPECT_EQ(t2, Clock::TimeFromTicks(kTicksPerDay / 2 + 1));
  // Still spinning: every further equal poll goes on to the next tick.
  Poll();
  EXPECT_EQ(clock.ticks_since_start(), start_tick + 2);
}

TEST_F(IdleJump, AnotherAccessBetweenPollsPreventsTheJump) {
  Clock& clock = m().clock();
  Poll();
  Poll();
  machine::InPort8(0x61);
  Poll();
  Poll();
  EXPECT_EQ(clock.ticks_since_start(), 0u);
  Poll();
  EXPECT_EQ(clock.ticks_since_start(), 1u);
}

TEST_F(IdleJump, PollsThatSeeTheClockMoveDoNotJump) {
  Clock& clock = m().clock();
  Poll();
  clock.Advance(kClocksPerTick);  // the tick comes by itself
  const Clock::TimeOfDay t = Poll();
  EXPECT_EQ(clock.clocks(), kClocksPerTick);
  EXPECT_EQ(t, Clock::TimeFromTicks(kTicksPerDay / 2 + 1));
}

TEST_F(IdleJump, MemoryReadsBetweenPollsDoNotCount) {
  Poll();
  machine::ReadFar16(0x40, 0x6C);
  Poll();
  machine::ReadFar16(0x40, 0x6C);
  Poll();
  EXPECT_EQ(m().clock().ticks_since_start(), 1u);
}

}  // namespace
}  // namespace pcsim::testing
