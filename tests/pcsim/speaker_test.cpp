// Timer channel 2 and port 61h: the event log, the click burst's length in
// simulated time, the bits of port 61h.
#include "machine/pcsim/speaker.h"
#include "machine/pcsim/clock.h"
#include "machine_fixture.h"

namespace pcsim::testing {
namespace {

using SpeakerTest = MachineTest;

// As long as in DOSBox at 20,000 cycles, the reference machine.
TEST_F(SpeakerTest, ClickBurstOfFourHundredWritesWithTheirLoopsLastsAbout13Milliseconds) {
  const uint64_t start_us = m().clock().microseconds();
  uint8_t v = machine::InPort8(0x61);
  for (int i = 0; i < 400; ++i) {
    // Bit 1 flips on each pass; after 400 flips, an even number, v is back at the value first
    // read.
    v ^= 0x02;
    machine::OutPort8(0x61, v);
    machine::SpendDelayLoop(100);
  }
  const uint64_t burst_us = m().clock().microseconds() - start_us;
  // The bounds allow 31.25 to 36.25 microseconds for each of the 400 passes, port write and delay
  // loop together.
  EXPECT_GE(burst_us, 12500u);
  EXPECT_LE(burst_us, 14500u);
  const auto& events = m().speaker().events();
  ASSERT_EQ(events.size(), 400u);
  for (size_t i = 1; i < events.size(); ++i) ASSERT_GT(events[i].clocks, events[i - 1].clocks);
  EXPECT_EQ(events.back().value & 2, v & 2);
}

TEST_F(SpeakerTest, ToneProgramsChannelTwo) {
  // B6h selects channel 2, low byte then high byte, mode 3, binary counting. The two writes to
  // port 42h must keep that order: 4Eh, then F5h, gives F54Eh.
  machine::OutPort8(0x43, 0xB6);
  machine::OutPort8(0x42, 0x4E);  // 62798 = F54Eh: 19 Hz
  machine::OutPort8(0x42, 0xF5);
  machine::OutPort8(0x61, machine::InPort8(0x61) | 0x03);
  const SpeakerState& s = m().speaker().state();
  EXPECT_EQ(s.divisor, 62798);
  EXPECT_EQ(s.mode, 3);
  EXPECT_TRUE(s.gate);
  EXPECT_TRUE(s.data);
  machine::OutPort8(0x61, machine::InPort8(0x61) & 0xFC);
  EXPECT_FALSE(m().speaker().state().gate);
  const auto& events = m().speaker().events();
  // One control word, two divisor bytes and two writes to port 61h; the reads between them are not
  // logged.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[1].port, 0x42);
  EXPECT_EQ(events[1].value, 0x4E);
}

TEST_F(SpeakerTest, Port61ReadsWrittenBitsRefreshAndTimerOutput) {
  machine::OutPort8(0x61, 0xFF);
  bool refresh_seen[2] = {false, false};
  bool output_seen[2] = {false, false};
  machine::OutPort8(0x43, 0xB6);
  machine::OutPort8(0x42, 0x00);  // divisor 256: a period of 10 accesses
  machine::OutPort8(0x42, 0x01);
  for (int i = 0; i < 200; ++i) {
    m().clock().Advance(7);
    const uint8_t v = machine::InPort8(0x61);
    // CFh masks out bits 4 and 5, which change between reads; of the FFh written, 0Fh is left.
    ASSERT_EQ(v & 0xCF, 0x0F);  // bits 0-3 as written, 6-7 clear
    refresh_seen[(v >> 4) & 1] = true;
    output_seen[(v >> 5) & 1] = true;
  }
  EXPECT_TRUE(refresh_seen[0] && refresh_seen[1]);
  EXPECT_TRUE(output_seen[0] && output_seen[1]);
}

TEST_F(SpeakerTest, DiscardBeforeDropsOnlyOlderEvents) {
  machine::OutPort8(0x61, 1);
  // One clock past the first write, so its event lies before the cut and only the second, value 0,
  // remains.
  const uint64_t middle = m().clock().clocks() + 1;
  machine::OutPort8(0x61, 0);
  m().speaker().DiscardBefore(middle);
  ASSERT_EQ(m().speaker().events().size(), 1u);
  EXPECT_EQ(m().speaker().events()[0].value, 0);
}

}  // namespace
}  // namespace pcsim::testing
