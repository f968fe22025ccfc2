// What observers see, and how ticks and keys wait while interrupts are off.
#include <unistd.h>

#include <vector>

#include "machine/pcsim/clock.h"
#include "machine/pcsim/keyboard.h"
#include "machine_fixture.h"

namespace pcsim::testing {
namespace {

struct Recorder : MachineObserver {
  struct Write {
    uint16_t port, value;
    uint8_t width;
  };
  std::vector<uint8_t> interrupts;
  std::vector<ServiceRegisters> outs;
  std::vector<Write> writes;
  int idles = 0;
  int key_waits = 0;
  void OnInterrupt(uint8_t number, const ServiceRegisters&, const ServiceRegisters& out,
                   uint64_t) override {
    interrupts.push_back(number);
    outs.push_back(out);
  }
  void OnPortWrite(uint16_t port, uint16_t value, uint8_t width, uint64_t) override {
    writes.push_back({port, value, width});
  }
  void OnIdle() override { ++idles; }
  void OnKeyWait() override { ++key_waits; }
};

class ObserverTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    m().AddObserver(&recorder_);
  }
  Recorder recorder_;
};

TEST_F(ObserverTest, SeesInterruptsWithTheirAnswersAndPortWritesWithWidth) {
  Bios(0x2F, 0x160A);
  machine::OutPort8(0x61, 0x4A);
  machine::OutPort16(0x3D4, 0x0C11);
  machine::InPort8(0x61);
  ASSERT_EQ(recorder_.interrupts.size(), 1u);
  EXPECT_EQ(recorder_.interrupts[0], 0x2F);
  EXPECT_EQ(recorder_.outs[0].ax, 0);
  ASSERT_EQ(recorder_.writes.size(), 2u);
  EXPECT_EQ(recorder_.writes[0].value, 0x4A);
  EXPECT_EQ(recorder_.writes[0].width, 8);
  EXPECT_EQ(recorder_.writes[1].port, 0x3D4);
  EXPECT_EQ(recorder_.writes[1].value, 0x0C11);
  EXPECT_EQ(recorder_.writes[1].width, 16);
}

// An observer that declines port writes gets everything else; the others
// still see every write, and with none left that watches, the writes take
// the machine's quick path and still set the speaker.
TEST_F(ObserverTest, OneThatDeclinesPortWritesGetsTheRestAndTheOthersEveryWrite) {
  struct Declines : Recorder {
    bool WatchesPortWrites() const override { return false; }
  } declines;
  m().AddObserver(&declines);
  machine::OutPort8(0x61, 0x4A);
  Bios(0x2F, 0x160A);
  while (m().clock().ticks_since_start() < 3) machine::OutPort8(0x61, 0x02);
  EXPECT_TRUE(declines.writes.empty());
  EXPECT_EQ(declines.interrupts.size(), 1u);
  EXPECT_EQ(declines.idles, 3);
  EXPECT_GT(recorder_.writes.size(), 3u);
  m().RemoveObserver(&recorder_);
  m().speaker().set_keeps_events(false);
  const size_t seen = recorder_.writes.size();
  for (const uint8_t value : {0x00, 0x02, 0x03, 0x00}) {
    machine::OutPort8(0x61, value);
    EXPECT_EQ(m().speaker().port61(), value);
  }
  EXPECT_EQ(recorder_.writes.size(), seen);
  m().RemoveObserver(&declines);
}

// An observer that does not want the speaker's port is spared its writes,
// whoever else wants them, and told of every other port.
TEST_F(ObserverTest, OneThatSkipsTheSpeakerPortIsToldOfTheOthers) {
  struct SkipsSpeaker : Recorder {
    bool WatchesSpeakerPort() const override { return false; }
  } skips;
  m().RemoveObserver(&recorder_);
  m().AddObserver(&skips);
  m().speaker().set_keeps_events(false);  // a run that takes no sound
  machine::OutPort8(0x61, 0x4A);
  machine::OutPort8(0x43, 0xB6);
  ASSERT_EQ(skips.writes.size(), 1u);
  EXPECT_EQ(skips.writes[0].port, 0x43);
  m().AddObserver(&recorder_);
  machine::OutPort8(0x61, 0x48);
  ASSERT_EQ(recorder_.writes.size(), 1u);
  EXPECT_EQ(recorder_.writes[0].value, 0x48);
  m().RemoveObserver(&recorder_);
  machine::OutPort8(0x61, 0x4A);
  EXPECT_EQ(skips.writes.size(), 1u);
  EXPECT_EQ(m().speaker().port61() & 0x03, 0x4A & 0x03);
  m().RemoveObserver(&skips);
}

TEST_F(ObserverTest, ProgramExitIsReportedBeforeTheRunEnds) {
  EXPECT_THROW(Bios(0x21, 0x4C05), ProgramEnded);
  ASSERT_EQ(recorder_.interrupts.size(), 1u);
  EXPECT_EQ(recorder_.interrupts[0], 0x21);
}

TEST_F(ObserverTest, IdleComesOncePerTimerTick) {
  while (m().clock().ticks_since_start() < 10) machine::OutPort8(0x61, 0);
  EXPECT_EQ(recorder_.idles, 10);
}

TEST_F(ObserverTest, KeyWaitIsAnnouncedBeforeAKeyIsFetched) {
  m().keyboard().Script({{0x1C0D, std::nullopt}});
  EXPECT_EQ(Bios(0x16, 0x0000).ax, 0x1C0D);
  EXPECT_EQ(recorder_.key_waits, 1);
  m().keyboard().BufferPut(0x011B);
  Bios(0x16, 0x0000);  // a key is there: no wait
  EXPECT_EQ(recorder_.key_waits, 1);
}

TEST_F(ObserverTest, WaitingForAHostKeyIdlesUntilItComes) {
  struct Typist : MachineObserver {
    Machine* machine = nullptr;
    int idles = 0;
    void OnIdle() override {
      if (++idles == 5) machine->keyboard().PushHostKey(0x1E61);
    }
  } typist;
  typist.machine = &m();
  m().AddObserver(&typist);
  m().keyboard().set_host_input(true);
  EXPECT_EQ(Bios(0x16, 0x0000).ax, 0x1E61);
  EXPECT_EQ(typist.idles, 5);
  EXPECT_EQ(m().clock().ticks_since_start(), 5u);
  m().RemoveObserver(&typist);
}

TEST_F(ObserverTest, TicksAndKeysWaitWhileInterruptsAreOff) {
  m().keyboard().Script({{0x0231, 1}});
  const uint32_t ticks = m().clock().ticks_today();
  machine::InterruptsOff();
  m().clock().Advance(2 * kClocksPerTick);
  machine::OutPort8(0x3D4, 0x11);
  EXPECT_EQ(m().clock().ticks_today(), ticks);
  EXPECT_FALSE(m().keyboard().BufferPeek());
  machine::InterruptsOn();
  EXPECT_EQ(m().clock().ticks_today(), ticks + 2);
  EXPECT_EQ(m().keyboard().BufferPeek(), 0x0231);
}

// PauseSeconds as the viewer makes it: DOS time of day polled until the
// request has passed. With the idle jump the pause costs a few polls and
// ends at the tick where the clock first shows enough time passed; a
// request of 0 ends at once, after its two equal readings.
struct Pause {
  uint32_t request_hundredths;
  uint64_t ticks;  // ticks the pause lasts from its first poll
};

uint32_t PollHundredths() {
  ServiceRegisters regs{};
  regs.ax = 0x2C00;
  machine::Interrupt(0x21, regs);
  return ((HighByte(regs.cx) * 60u + LowByte(regs.cx)) * 60u + HighByte(regs.dx)) * 100u +
         LowByte(regs.dx);
}

TEST_F(ObserverTest, PausesEndAtTheClockStepAndCostFewPolls) {
  MachineSettings settings;
  settings.start_ticks = 0;
  for (const Pause p : {Pause{0, 0}, Pause{1, 1}, Pause{3, 1}, Pause{10, 2}, Pause{100, 19}}) {
    Start(settings);
    const uint32_t t0 = PollHundredths();
    int polls = 1;
    while (PollHundredths() - t0 < p.request_hundredths) ++polls;
    EXPECT_EQ(m().clock().ticks_since_start(), p.ticks) << p.request_hundredths;
    EXPECT_LE(polls, 2 * static_cast<int>(p.ticks) + 2) << p.request_hundredths;
  }
}

// A live front end that blocks until a key is typed: here it "waits" 30 ms
// of wall-clock time, then hands over the key.
struct BlockingFrontEnd : MachineObserver {
  explicit BlockingFrontEnd(Machine& machine) : machine_(machine) {}
  bool OnWaitForHostInput() override {
    ++waits;
    usleep(30'000);
    machine_.keyboard().PushHostKey(0x1E61);  // 'a'
    return true;
  }
  void OnBeforeSleep() override { ++sleeps; }
  // Asked tick by tick instead: the key comes at the next tick.
  void OnIdle() override {
    if (keys_at_idle && machine_.keyboard().pending_host_keys() == 0) {
      machine_.keyboard().PushHostKey(0x1E61);
      keys_at_idle = false;
    }
  }
  Machine& machine_;
  bool keys_at_idle = false;
  int waits = 0;
  int sleeps = 0;
};

// In real time, a key wait blocks in the front end once, not tick by tick;
// simulated time then catches up with the wall clock, and the key comes.
// A tone left sounding keeps the wait tick by tick (the sound card is fed).
TEST_F(ObserverTest, LiveKeyWaitBlocksInTheFrontEndThenCatchesUp) {
  MachineSettings settings;
  settings.real_time = true;
  for (const bool tone : {false, true}) {
    Start(settings);
    BlockingFrontEnd front_end(m());
    m().AddObserver(&front_end);
    m().keyboard().set_host_input(true);
    front_end.keys_at_idle = tone;
    if (tone) {
      machine::OutPort8(0x43, 0xB6);
      machine::OutPort8(0x42, 0x00);
      machine::OutPort8(0x42, 0x10);
      machine::OutPort8(0x61, 0x03);
    }
    const uint64_t before = m().clock().clocks();
    EXPECT_EQ(Bios(0x16, 0x0000).ax, 0x1E61) << tone;
    EXPECT_EQ(front_end.waits, tone ? 0 : 1);
    if (!tone) {
      EXPECT_GE(m().clock().clocks() - before, kTimerHz * 30 / 1000);
    }
    m().RemoveObserver(&front_end);
  }
}

// Running ahead of the wall clock, the machine tells its observers before
// it sleeps; a headless machine never sleeps and never tells.
TEST_F(ObserverTest, BeforeSleepComesOnlyInRealTimeAhead) {
  for (const bool real_time : {false, true}) {
    MachineSettings settings;
    settings.real_time = real_time;
    Start(settings);
    BlockingFrontEnd front_end(m());
    m().AddObserver(&front_end);
    m().WaitClocks(kClocksPerTick);  // 55 ms ahead at once
    EXPECT_EQ(front_end.sleeps > 0, real_time);
    m().RemoveObserver(&front_end);
  }
}

}  // namespace
}  // namespace pcsim::testing
