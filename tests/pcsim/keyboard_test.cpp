// The BIOS keyboard buffer, INT 16h and the key script.
#include <vector>

#include "machine/pcsim/bios_data.h"
#include "machine/pcsim/clock.h"
#include "machine/pcsim/keyboard.h"
#include "machine/pcsim/memory.h"
#include "machine_fixture.h"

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
  EXPECT_EQ(Peek(), 0x3062);  // and comes right after it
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
    EXPECT_EQ(ended.code, kOutOfKeysExitCode);
    EXPECT_EQ(ended.reason, "the program waits for a key and the key list is exhausted");
  }
}

TEST_F(KeyboardTest, CtrlBreakIsKeyWordZeroAndSetsTheBreakFlag) {
  Script("CTRL-BREAK@0");
  EXPECT_EQ(Peek(), 0x0000);
  EXPECT_EQ(m().memory().Byte(bda::At(bda::kBreakFlag)) & 0x80, 0x80);
}

// What the old calls (AH=00h/01h) and the enhanced calls (AH=10h/11h)
// make of a stored key word; 0xFFFF: the old calls drop it.
struct Translation {
  uint16_t stored;
  uint16_t old_calls;
  uint16_t enhanced_calls;
};

constexpr uint16_t kDropped = 0xFFFF;
constexpr Translation kTranslations[] = {
    {0x3920, 0x3920, 0x3920},    // space
    {0x3B00, 0x3B00, 0x3B00},    // F1
    {0x4400, 0x4400, 0x4400},    // F10
    {0x8400, 0x8400, 0x8400},    // Ctrl+PgUp, the last scan code of 84 keys
    {0x8500, kDropped, 0x8500},  // F11
    {0x8600, kDropped, 0x8600},  // F12
    {0x8700, kDropped, 0x8700},  // Shift+F11
    {0x8B00, kDropped, 0x8B00},  // Alt+F11
    {0x8D00, kDropped, 0x8D00},  // Ctrl+Up
    {0x9700, kDropped, 0x9700},  // Alt+Home
    {0xA600, kDropped, 0xA600},  // Alt+keypad Enter
    {0x0EF0, kDropped, 0x0E00},  // Alt+Backspace, marked F0h
    {0x00F0, 0x00F0, 0x00F0},    // character F0h typed with Alt and the keypad
    {0x48E0, 0x4800, 0x48E0},    // grey Up
    {0x53E0, 0x5300, 0x53E0},    // grey Delete
    {0x00E0, 0x00E0, 0x00E0},    // character E0h typed with Alt and the keypad
    {0xE00D, 0x1C0D, 0xE00D},    // keypad Enter
    {0xE00A, 0x1C0A, 0xE00A},    // Ctrl+keypad Enter
    {0xE02F, 0x352F, 0xE02F},    // keypad slash
    {0x0000, 0x0000, 0x0000},    // Ctrl+Break
};

TEST(KeyTranslation, OldCallsDropTheKeysOfThe101KeyKeyboard) {
  for (const Translation& t : kTranslations) {
    const std::optional<KeyWord> old = KeyForOldCalls(t.stored);
    EXPECT_EQ(old.value_or(kDropped), t.old_calls) << std::hex << t.stored;
    EXPECT_EQ(KeyForEnhancedCalls(t.stored), t.enhanced_calls) << std::hex << t.stored;
  }
}

TEST_F(KeyboardTest, OldCallsPassOverF12ToTheKeyBehindIt) {
  kb().BufferPut(0x8600);
  kb().BufferPut(0x3920);
  EXPECT_EQ(Bios(0x16, 0x1100).ax, 0x8600);  // the enhanced peek sees F12
  EXPECT_EQ(Peek(), 0x3920);                 // the old peek drops it
  EXPECT_EQ(Bios(0x16, 0x1100).ax, 0x3920);  // it is gone from the buffer
  kb().BufferPut(0x8500);
  kb().BufferPut(0x48E0);
  EXPECT_EQ(Wait(), 0x3920);
  EXPECT_EQ(Wait(), 0x4800);  // F11 dropped, the grey Up without its marker
  EXPECT_EQ(Peek(), std::nullopt);
}

TEST_F(KeyboardTest, OldPeekOfOnlyDroppedKeysFindsNone) {
  kb().BufferPut(0x8500);
  kb().BufferPut(0x8600);
  EXPECT_EQ(Peek(), std::nullopt);
  EXPECT_EQ(kb().BufferPeek(), std::nullopt);
}

// Each dropped key is a new wait with an empty buffer, as the program's
// observers (the --screens writer) see it.
TEST_F(KeyboardTest, WaitThatDropsAKeyWaitsAgainForTheNextScriptedKey) {
  struct WaitCounter : MachineObserver {
    int waits = 0;
    void OnKeyWait() override { ++waits; }
  } counter;
  m().AddObserver(&counter);
  Script("F11,F12,SPACE");
  EXPECT_EQ(Wait(), 0x3920);
  EXPECT_EQ(counter.waits, 3);
  m().RemoveObserver(&counter);
  Script("F12");
  EXPECT_THROW(Wait(), ProgramEnded);  // nothing the old call reports is left
}

TEST_F(KeyboardTest, EnhancedCallsTakeF11AndF12) {
  Script("F11,F12");
  EXPECT_EQ(Bios(0x16, 0x1000).ax, 0x8500);
  EXPECT_EQ(Bios(0x16, 0x1000).ax, 0x8600);
}

struct NamedKey {
  const char* name;
  uint16_t key;
};

constexpr NamedKey kKeyNames[] = {
    {"1", 0x0231},          {"a", 0x1E61},    {"A", 0x1E41},    {"!", 0x0221},
    {"@", 0x0340},          {" ", 0x3920},    {"ESC", 0x011B},  {"SPACE", 0x3920},
    {"ENTER", 0x1C0D},      {"TAB", 0x0F09},  {"BKSP", 0x0E08}, {"COMMA", 0x332C},
    {"UP", 0x4800},         {"DOWN", 0x5000}, {"LEFT", 0x4B00}, {"RIGHT", 0x4D00},
    {"F1", 0x3B00},         {"F10", 0x4400},  {"F12", 0x8600},  {"ALT-D", 0x2000},
    {"CTRL-BREAK", 0x0000}, {"~", 0x297E},    {"?", 0x353F},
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
