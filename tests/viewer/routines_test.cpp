// The viewer's routines one at a time on a bare simulated PC: the clock
// and the pause, the speaker sounds, the keyboard peek and the VGA test.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "machine/pcsim/clock.h"
#include "machine/pcsim/keyboard.h"
#include "machine/pcsim/machine.h"
#include "machine/pcsim/memory.h"
#include "program/viewer/display.h"
#include "program/viewer/keyboard.h"
#include "program/viewer/pacing.h"
#include "program/viewer/speaker.h"
#include "support/test_machine.h"

namespace viewer_test {
namespace {

struct PortWrite {
  uint16_t port;
  uint16_t value;
};

// The fixture is its own observer: each machine started through Start reports port writes and
// interrupts to it, and the tests check these records. They add up over the whole test, also
// across several machines.
class RoutineTest : public testing::Test, public pcsim::MachineObserver {
 protected:
  void TearDown() override {
    // The observer is taken off while the machine still exists; the check covers a test that
    // started none.
    if (machine_.running()) machine_->RemoveObserver(this);
    machine_.Stop();
  }

  pcsim::Machine& Start(const pcsim::MachineSettings& settings = {}) {
    // Starting again destroys the previous machine but keeps writes_ and the counters, so a loop
    // that counts must clear them itself. The observer is added after construction and sees
    // nothing of the machine's own set-up.
    machine_.Start(settings).AddObserver(this);
    return *machine_;
  }

  void OnPortWrite(uint16_t port, uint16_t value, uint8_t, uint64_t) override {
    writes_.push_back({port, value});
  }
  void OnInterrupt(uint8_t number, const ServiceRegisters& in, const ServiceRegisters&,
                   uint64_t) override {
    // Function 2Ch of INT 21h is DOS's get time, the clock read that the pauses are built on.
    if (number == 0x21 && HighByte(in.ax) == 0x2C) ++clock_reads_;
    ++interrupts_;
  }

  std::vector<PortWrite> WritesTo(uint16_t port) const {
    std::vector<PortWrite> out;
    for (const PortWrite& w : writes_) {
      if (w.port == port) out.push_back(w);
    }
    return out;
  }

  test_support::TestMachine machine_;
  std::vector<PortWrite> writes_;
  int clock_reads_ = 0;
  int interrupts_ = 0;
};

double TicksElapsed(pcsim::Machine& machine, uint64_t since_clocks) {
  return static_cast<double>(machine.clock().clocks() - since_clocks) /
         static_cast<double>(pcsim::kClocksPerTick);
}

using PacingTest = RoutineTest;

// The 6-byte real as a double: 2^(e-129) * (1 + f/2^39), sign on top.
double ToDouble(const Real6& r) {
  if (r.bytes[0] == 0) return 0.0;
  uint64_t fraction = 0;
  // Bytes 5 down to 1 are joined with the highest first into 40 bits. The top bit is the sign, so
  // the mask keeps the 39 fraction bits. For example, an exponent byte of 129 with all other bytes
  // zero gives 1.0, and with 80h in byte 5 it gives -1.0.
  for (int i = 4; i >= 0; --i) fraction = (fraction << 8) | r.bytes[1 + i];
  fraction &= (uint64_t{1} << 39) - 1;
  double value = std::ldexp(1.0 + std::ldexp(static_cast<double>(fraction), -39), r.bytes[0] - 129);
  return (r.bytes[5] & 0x80) ? -value : value;
}

TEST_F(PacingTest, ClockSecondsSumsTheDosTimeOfDay) {
  for (uint32_t ticks : {0u, 1u, pcsim::kTicksPerDay / 2, pcsim::kTicksPerDay - 1}) {
    SCOPED_TRACE(ticks);
    pcsim::MachineSettings settings;
    settings.start_ticks = ticks;
    Start(settings);
    pcsim::Clock::TimeOfDay t = pcsim::Clock::TimeFromTicks(ticks);
    double expected = t.hours * 3600.0 + t.minutes * 60.0 + t.seconds + t.hundredths * 0.01;
    // The tolerance is far below the 0.01 s step of the DOS time, so a result that is one
    // hundredth off fails.
    EXPECT_NEAR(ToDouble(ClockSeconds()), expected, 1e-6);
    machine_->RemoveObserver(this);
  }
}

TEST_F(PacingTest, ZeroPauseStillReadsTheClockTwice) {
  Start();
  PauseSeconds(Real6::Constant(0.0));
  // The count comes from OnInterrupt, so it covers the reads made inside the pause.
  EXPECT_EQ(clock_reads_, 2);
}

TEST_F(PacingTest, PauseAcrossMidnightEndsAfterItsLengthNotADayLater) {
  // Two ticks before midnight: the clock reads 23:59:59.9x, then 0.0x.
  pcsim::MachineSettings settings;
  // A pause of 0.1 s is about 1.8 ticks long, so from here it needs the second tick, the one that
  // wraps the time of day to zero.
  settings.start_ticks = pcsim::kTicksPerDay - 2;
  pcsim::Machine& machine = Start(settings);
  uint64_t start = machine.clock().clocks();
  PauseSeconds(kSlowPauseSeconds);
  double ticks = TicksElapsed(machine, start);
  EXPECT_GE(ticks, 1.0);
  EXPECT_LE(ticks, 3.5);
  // A small tick count proves that the day did wrap during the pause, and so that the case was
  // really exercised.
  EXPECT_LT(machine.clock().ticks_today(), 10u) << "past midnight";
}

TEST_F(PacingTest, PauseLengthsInClockSteps) {
  struct Case {
    Real6 request;
    double min_ticks, max_ticks;
  };
  // The clock moves once a tick: 0.003 and 0.03 s end at its next step,
  // 0.1 s at the second, 1 s after about 18.
  const Case cases[] = {
      {kMiddlePauseSeconds, 0.0, 1.05},
      {kBeepSeconds, 0.0, 1.05},
      {kSlowPauseSeconds, 1.0, 2.05},
      {kStartPauseSeconds, 17.0, 19.05},
  };
  // A tick is about 0.055 s. One step already exceeds 0.03 s, but 0.1 s needs two (0.11 s). A
  // pause can begin anywhere within a tick, so the first step may come almost at once; hence each
  // minimum is about one tick below the maximum, and the extra 0.05 leaves room for the calls
  // themselves.
  for (const Case& c : cases) {
    pcsim::Machine& machine = Start();
    uint64_t start = machine.clock().clocks();
    PauseSeconds(c.request);
    double ticks = TicksElapsed(machine, start);
    EXPECT_GE(ticks, c.min_ticks);
    EXPECT_LE(ticks, c.max_ticks);
    machine.RemoveObserver(this);
  }
}

using SpeakerTest = RoutineTest;

TEST_F(SpeakerTest, ToneOnClampsLowFrequenciesTo19Hz) {
  struct Case {
    int32_t freq_hz;
    uint16_t divisor;
  };
  // The divisor is 1193180 / frequency, rounded down: 1193180 / 19 gives 62798, and 1000 Hz gives
  // 1193. At 18 Hz it would be 66287, too large for the timer's 16 bits, which is why lower, zero
  // and negative frequencies all become 19.
  const Case cases[] = {{0, 62798},  {-5, 62798},  {18, 62798}, {1, 62798},
                        {19, 62798}, {1000, 1193}, {1193180, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.freq_hz);
    // Start does not empty the record, and the indexes below count from this case's first write.
    writes_.clear();
    Start();
    ToneOn(c.freq_hz);
    ASSERT_EQ(writes_.size(), 4u);
    // The order matters to the timer: the control word B6h announces a low and then a high byte
    // for channel 2, and the divisor follows in that order. The speaker is switched on last,
    // through bits 0 and 1 of port 61h.
    EXPECT_EQ(writes_[0].port, 0x43);
    EXPECT_EQ(writes_[0].value, 0xB6);
    EXPECT_EQ(writes_[1].port, 0x42);
    EXPECT_EQ(writes_[2].port, 0x42);
    EXPECT_EQ(writes_[1].value | (writes_[2].value << 8), c.divisor);
    EXPECT_EQ(writes_[3].port, 0x61);
    EXPECT_EQ(writes_[3].value & 0x03, 0x03);
    machine_->RemoveObserver(this);
  }
}

TEST_F(SpeakerTest, ToneOffClearsOnlyGateAndData) {
  Start();
  ToneOn(1000);
  uint8_t on = static_cast<uint8_t>(writes_.back().value);
  ToneOff();
  // Four writes come from ToneOn and one from ToneOff.
  ASSERT_EQ(writes_.size(), 5u);
  EXPECT_EQ(writes_.back().value & 0x03, 0);
  // Bits 4 and 5 move with the timer; the others are written back as read.
  EXPECT_EQ(writes_.back().value & 0xCC, on & 0xCC);
}

TEST_F(SpeakerTest, ClickBurstFlipsTheDataBitTwiceNTimes) {
  Start();
  ClickBurst(100, 200);
  std::vector<PortWrite> flips = WritesTo(0x61);
  ASSERT_EQ(flips.size(), 400u);
  EXPECT_EQ(writes_.size(), 400u);
  // The first write is the port's old value with bit 1 flipped, so flipping it back recovers what
  // was read. Each pair then ends on that value, and the port is left as it was found.
  uint8_t read = static_cast<uint8_t>(flips[0].value ^ 0x02);
  for (size_t i = 0; i < flips.size(); ++i) {
    EXPECT_EQ(flips[i].value, i % 2 == 0 ? (read ^ 0x02) : read) << "flip " << i;
  }
}

TEST_F(SpeakerTest, ClickBurstOfNoPairsWritesNothingButReadsOnce) {
  pcsim::MachineSettings settings;
  pcsim::Machine& machine = Start(settings);
  uint64_t before = machine.clock().clocks();
  ClickBurst(100, 0);
  EXPECT_TRUE(writes_.empty());
  // One port access of simulated time: the read of 61h.
  uint64_t port_access_clocks = settings.period.port_access_ns * pcsim::kTimerHz / 1'000'000'000u;
  uint64_t spent = machine.clock().clocks() - before;
  // The conversion from nanoseconds to clocks rounds down, so one clock either way is allowed. The
  // 1 is added to spent, not taken from the expected value, because unsigned numbers would wrap
  // below zero.
  EXPECT_GE(spent + 1, port_access_clocks);
  EXPECT_LE(spent, port_access_clocks + 1);
}

TEST_F(SpeakerTest, ClickBurstWithNoCountStillFlips) {
  Start();
  ClickBurst(0, 3);
  EXPECT_EQ(WritesTo(0x61).size(), 6u);
  // A negative number of pairs writes nothing, so the total stays at the six writes of the first
  // call.
  ClickBurst(-7, -1);
  EXPECT_EQ(WritesTo(0x61).size(), 6u);
}

TEST_F(SpeakerTest, LineFeedBeepIs19HzForAClockStepThenSilence) {
  pcsim::Machine& machine = Start();
  uint64_t start = machine.clock().clocks();
  LineFeedBeep();
  // The four writes of a tone going on and the one that ends it; no further tone may be started.
  ASSERT_EQ(writes_.size(), 5u);
  EXPECT_EQ(writes_[1].value | (writes_[2].value << 8), 62798);
  EXPECT_EQ(writes_[4].port, 0x61);
  EXPECT_EQ(writes_[4].value & 0x03, 0);
  EXPECT_LE(TicksElapsed(machine, start), 1.05);
}

using KeyboardTest = RoutineTest;

TEST_F(KeyboardTest, PeekLeavesTheKeyAndDiscardDropsIt) {
  pcsim::Machine& machine = Start();
  EXPECT_EQ(PeekKey(), kNoKey);
  // A buffer word holds the scan code in its high byte and the character in its low byte: 04h and
  // 33h.
  machine.keyboard().BufferPut(0x0433);  // '3'
  EXPECT_EQ(PeekKey(), '3');
  EXPECT_EQ(PeekKey(), '3');
  DiscardKeys();
  EXPECT_EQ(PeekKey(), kNoKey);
}

TEST_F(KeyboardTest, ExtendedKeyPeeksAsZero) {
  pcsim::Machine& machine = Start();
  machine.keyboard().BufferPut(0x4800);  // up arrow
  // The low byte of 4800h is zero, so the peek tells only that an extended key is there, not which
  // one.
  EXPECT_EQ(PeekKey(), 0);
}

using DisplayRoutineTest = RoutineTest;

TEST_F(DisplayRoutineTest, DetectVgaByDisplayCombination) {
  pcsim::MachineSettings settings;
  settings.adapter = pcsim::Adapter::Vga;
  Start(settings);
  EXPECT_TRUE(DetectVga());
  // The observer leaves the first machine before the second Start destroys it.
  machine_->RemoveObserver(this);
  settings.adapter = pcsim::Adapter::Ega;
  Start(settings);
  EXPECT_FALSE(DetectVga());
}

TEST_F(DisplayRoutineTest, SetThirtyRowsTellsTheBiosDataArea) {
  pcsim::Machine& machine = Start();
  SetThirtyRows();
  // The page size in bytes: 80 x 30 cells of two bytes are 4800, which fit in 2000h (8192) but not
  // in the 1000h of a 25-row page.
  EXPECT_EQ(machine.memory().Word(pcsim::Linear(0x40, 0x4C)), 0x2000);
  // The BIOS keeps the number of rows less one here.
  EXPECT_EQ(machine.memory().Byte(pcsim::Linear(0x40, 0x84)), 29);
  // The timing is written with interrupts off, so they must be on again at the return.
  EXPECT_TRUE(machine.interrupts_enabled());
}

TEST_F(DisplayRoutineTest, UnknownCursorLetterCallsNothing) {
  Start();
  SetCursorShape('X');
  // Every interrupt of the machine is counted, so zero rules out a cursor call with a default
  // shape too.
  EXPECT_EQ(interrupts_, 0);
}

}  // namespace
}  // namespace viewer_test
