// The BIOS keyboard buffer, INT 16h and the key script.
#include <vector>

#include "machine_fixture.h"
#include "platform/pcsim/bios_data.h"
#include "platform/pcsim/clock.h"
#include "platform/pcsim/keyboard.h"
#include "platform/pcsim/memory.h"

namespace pcsim::testing {
namespace {

class KeyboardTest : public MachineTest {
 protected:
  Keyboard& kb() { return m().keyboard(); }
  void Script(const std::string& list) {
    std::vector<ScriptedKey> keys;
    std::string error;
    ASSERT_TRUE(ParseKeyList(list, keys, error)) << error;
    kb().Script(keys);
  }
  // INT 16h AH=01h: the key, or nullopt with the zero flag set.
  std::optional<uint16_t> Peek() {
    const ServiceRegisters out = Bios(0x16, 0x0100);
    if (out.flags & kZeroFlag) return std::nullopt;
    return out.ax;
  }
  uint16_t Wait() { return Bios(0x16, 0x0000).ax; }
};

TEST_F(KeyboardTest, BufferHoldsFifteenKeysAndDropsTheSixteenth) {
  for (uint16_t k = 1; k <= 15; ++k) EXPECT_TRUE(kb().BufferPut(k)) << k;
  EXPECT_FALSE(kb().BufferPut(16));
  for (uint16_t k = 1; k <= 15; ++k) EXPECT_EQ(kb().BufferTake(), k);
  EXPECT_EQ(kb().BufferTake(), std::nullopt);
}

TEST_F(KeyboardTest, HeadAndTailWrapAroundTheRing) {
  for (int round = 0; round < 40; ++round) {
    ASSERT_TRUE(kb().BufferPut(static_cast<uint16_t>(round)));
    ASSERT_TRUE(kb().BufferPut(static_cast<uint16_t>(round + 100)));
    ASSERT_EQ(kb().BufferTake(), round);
    ASSERT_EQ(kb().BufferTake(), round + 100);
    const uint16_t tail = m().memory().Word(bda::At(bda::kKeyTail));
    ASSERT_GE(tail, bda::kKeyBufferFirst);
    ASSERT_LT(tail, bda::kKeyBufferEnd);
  }
}

TEST_F(KeyboardTest, PeekLeavesTheKeyAndSetsZeroFlagWhenEmpty) {
  EXPECT_EQ(Peek(), std::nullopt);
  kb().BufferPut(0x0433);  // '3'
  EXPECT_EQ(Peek(), 0x0433);
  EXPECT_EQ(Peek(), 0x0433);
  EXPECT_EQ(Wait(), 0x0433);
  EXPECT_EQ(Peek(), std::nullopt);
}

TEST_F(KeyboardTest, UntimedKeysComeWhenTheProgramWaits) {
  Script("a,ESC,UP,CTRL-BREAK");
  EXPECT_EQ(Peek(), std::nullopt);  // polling does not bring them
  EXPECT_EQ(Wait(), 0x1E61);
  EXPECT_EQ(Wait(), 0x011B);
  EXPECT_EQ(Wait(), 0x4800);
  EXPECT_EQ(Wait(), 0x0000);
}

TEST_F(KeyboardTest, TimedKeyArrivesWhileTheProgramPolls) {
  Script("2@3");
  int polls = 0;
  while (!Peek()) ++polls;
  EXPECT_EQ(m().clock().ticks_since_start(), 3u);
  EXPECT_GT(polls, 100);
  EXPECT_EQ(Wait(), 0x0332);
}

TEST_F(KeyboardTest, WaitingSkipsTimeToTheNextTimedKey) {
  Script("x@50");
  EXPECT_EQ(Wait(), 0x2D78);
  EXPECT_EQ(m().clock().ticks_since_start(), 50u);
}

TEST_F(KeyboardTest, KeysBehindAnUntimedKeyWaitBehindIt) {
  Script("a,b@2");
  m().clock().Advance(10 * kClocksPerTick);
  EXPECT_EQ(Peek(), std::nullopt);  // b is due but waits behind a
  EXPECT_EQ(Wait(), 0x1E61);
  EXPECT_EQ(Peek(), 0x3062);        // and comes right after it
}

TEST_F(KeyboardTest, DiscardingTheBufferLosesAKeyThatArrivedDuringThePoll) {
  Script("1@1");
  m().clock().Advance(kClocksPerTick);
  // The viewer's DiscardKeys: tail := head, through far memory.
  const uint16_t head = machine::ReadFar16(0x40, 0x1A);
  machine::WriteFar16(0x40, 0x1C, head);
  EXPECT_EQ(Peek(), std::nullopt);
}

TEST_F(KeyboardTest, WaitingWithTheListExhaustedEndsTheRunWithCode3) {
  Script("a");
  EXPECT_EQ(Wait(), 0x1E61);
  try {
    Wait();
    FAIL() << "the wait returned";
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.code, 3);
    EXPECT_EQ(ended.reason, "the program waits for a key and the key list is exhausted");
  }
}

TEST_F(KeyboardTest, CtrlBreakIsKeyWordZeroAndSetsTheBreakFlag) {
  Script("CTRL-BREAK@0");
  EXPECT_EQ(Peek(), 0x0000);
  EXPECT_EQ(m().memory().Byte(bda::At(bda::kBreakFlag)) & 0x80, 0x80);
}

struct NamedKey {
  const char* name;
  uint16_t key;
};

constexpr NamedKey kKeyNames[] = {
    {"1", 0x0231},     {"a", 0x1E61},   {"A", 0x1E41},     {"!", 0x0221},     {"@", 0x0340},
    {" ", 0x3920},     {"ESC", 0x011B}, {"SPACE", 0x3920}, {"ENTER", 0x1C0D}, {"TAB", 0x0F09},
    {"BKSP", 0x0E08},  {"COMMA", 0x332C}, {"UP", 0x4800},  {"DOWN", 0x5000},  {"LEFT", 0x4B00},
    {"RIGHT", 0x4D00}, {"F1", 0x3B00},  {"F10", 0x4400},   {"F12", 0x8600},   {"ALT-D", 0x2000},
    {"CTRL-BREAK", 0x0000}, {"~", 0x297E}, {"?", 0x353F},
};

TEST(KeyNames, GiveTheKeyWordsOfAUsKeyboard) {
  for (const NamedKey& k : kKeyNames) {
    EXPECT_EQ(KeyWordByName(k.name), k.key) << k.name;
  }
  EXPECT_EQ(KeyWordByName(","), std::nullopt);
  EXPECT_EQ(KeyWordByName("F13"), std::nullopt);
  EXPECT_EQ(KeyWordByName("esc"), std::nullopt);
}

TEST(KeyList, ParsesTimedAndUntimedKeysInOrder) {
  std::vector<ScriptedKey> keys;
  std::string error;
  ASSERT_TRUE(ParseKeyList("SPACE,2@40,@,@@7", keys, error)) << error;
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].key, 0x3920);
  EXPECT_FALSE(keys[0].at_tick);
  EXPECT_EQ(keys[1].key, 0x0332);
  EXPECT_EQ(keys[1].at_tick, 40u);
  EXPECT_EQ(keys[2].key, 0x0340);
  EXPECT_FALSE(keys[2].at_tick);
  EXPECT_EQ(keys[3].key, 0x0340);
  EXPECT_EQ(keys[3].at_tick, 7u);
}

// A tick past a simulated week is refused however many digits it has; it
// would make a headless run go on for ever, or wrap the clock.
TEST(KeyList, TicksPastASimulatedWeekAreRefused) {
  std::vector<ScriptedKey> keys;
  std::string error;
  const std::string last = std::to_string(kMaxScriptedTick);
  ASSERT_TRUE(ParseKeyList("ESC@" + last, keys, error)) << error;
  EXPECT_EQ(keys[0].at_tick, kMaxScriptedTick);
  for (const std::string& bad :
       {"ESC@" + std::to_string(kMaxScriptedTick + 1), std::string("ESC@281474976710656"),
        std::string("a,ESC@123456789012345"), "a@" + std::string(40, '9')}) {
    EXPECT_FALSE(ParseKeyList(bad, keys, error)) << bad;
    EXPECT_NE(error.find("past a simulated week"), std::string::npos) << error;
    EXPECT_TRUE(keys.empty());
  }
}

TEST(KeyList, RejectsUnknownAndEmptyItems) {
  std::vector<ScriptedKey> keys;
  std::string error;
  for (const char* bad : {"a,,b", "a,", "HOME", "a@x", "ab@3"}) {
    EXPECT_FALSE(ParseKeyList(bad, keys, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace pcsim::testing
