// The DOS-side driver reads the same key lists as the headless runs of
// build/tickwave: its key words must be the simulated PC's, name for name,
// and its TWDRIVE.CFG lines must come out as DOS wants them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver_config.h"
#include "key_names.h"
#include "machine/pcsim/keyboard.h"

namespace {

// The FFFFh start value is what comes back when the name is refused.
uint16_t DriverKeyWord(const std::string& name, bool& known) {
  uint16_t key_word = 0xFFFF;
  known = KeyWordByName(name.data(), static_cast<uint16_t>(name.size()), key_word);
  return key_word;
}

// The simulated PC's own lookup is the reference, so both sides must accept and refuse the same
// names. "F0", "F13", "esc" and "," probe the edges of the name set, and the loops add the
// function keys and each printable character, the comma among them.
TEST(DriverKeyNames, EveryNameGivesTheSimulatedPcsKeyWord) {
  std::vector<std::string> names = {"ESC", "SPACE", "ENTER", "TAB",   "BKSP",  "COMMA",
                                    "UP",  "DOWN",  "LEFT",  "RIGHT", "ALT-D", "CTRL-BREAK",
                                    "F0",  "F13",   "esc",   ","};
  for (int f = 1; f <= 12; ++f) names.push_back("F" + std::to_string(f));
  for (int c = 0x20; c <= 0x7E; ++c) names.push_back(std::string(1, static_cast<char>(c)));
  for (const std::string& name : names) {
    bool known = false;
    const uint16_t key_word = DriverKeyWord(name, known);
    const auto expected = pcsim::KeyWordByName(name);
    ASSERT_EQ(known, expected.has_value()) << name;
    if (known) {
      EXPECT_EQ(key_word, *expected) << name;
    }
  }
}

// The empty braces zero both structures, as the driver's globals are at its start;
// ParseDriverConfig depends on that for its counts and its program check.
struct Parsed {
  DriverConfig config{};
  DriverState state{};
  bool ok = false;
};

Parsed Parse(const std::string& text) {
  Parsed parsed;
  parsed.ok = ParseDriverConfig(text.data(), static_cast<uint16_t>(text.size()), parsed.config,
                                parsed.state);
  return parsed;
}

// The text uses CR LF line ends, so the empty lines between the two characters are covered too.
// The space after "tail=" belongs to the tail and counts in its length of 12, which puts the 0Dh
// at index 13.
TEST(DriverConfig, TailKeysWindowsAndAttributesAsDosTakesThem) {
  const Parsed parsed = Parse(
      "program=TICKWAVE.EXE\r\ntail= NOTES.TXT f\r\nkeys=3@8,SPACE,@,@@5,ESC@40\r\n"
      "windows=0400\r\nattrib=RO.TXT,21\r\n");
  ASSERT_TRUE(parsed.ok);
  EXPECT_STREQ(parsed.config.program, "TICKWAVE.EXE");
  const uint8_t* tail = parsed.config.command_tail;
  ASSERT_EQ(tail[0], 12);
  EXPECT_EQ(std::memcmp(tail + 1, " NOTES.TXT f", 12), 0);
  EXPECT_EQ(tail[13], 0x0D);
  EXPECT_EQ(parsed.config.windows_version, 0x0400);
  ASSERT_EQ(parsed.config.attribute_setting_count, 1);
  EXPECT_STREQ(parsed.config.attribute_settings[0].name, "RO.TXT");
  EXPECT_EQ(parsed.config.attribute_settings[0].attributes, 0x21);

  struct Expected {
    uint16_t key_word;
    uint16_t at_tick;
  };
  // Scan code in the high byte, character in the low one: 0433h is '3' with scan code 04h. The
  // third and fourth entries share a key word because "@" and "@@5" name the same key, first
  // untimed and then at tick 5.
  const Expected expected[] = {
      {0x0433, 8}, {0x3920, kNoTick}, {0x0340, kNoTick}, {0x0340, 5}, {0x011B, 40}};
  ASSERT_EQ(parsed.state.key_count, 5);
  for (uint16_t i = 0; i < 5; ++i) {
    EXPECT_EQ(parsed.state.keys[i].key_word, expected[i].key_word) << i;
    EXPECT_EQ(parsed.state.keys[i].at_tick, expected[i].at_tick) << i;
  }
}

// 1573039 is 1800AFh, the last tick of a day and the highest start accepted. "13" must be read as
// hexadecimal, and a text without either line must leave the clock alone and the mode at 3.
TEST(DriverConfig, StartTicksAndModeComeAsTheSimulatedPcTakesThem) {
  const Parsed parsed = Parse("program=T.EXE\nstart=1573039\nmode=13\n");
  ASSERT_TRUE(parsed.ok);
  EXPECT_TRUE(parsed.config.has_start_ticks);
  EXPECT_EQ(parsed.config.start_ticks, 1573039u);
  EXPECT_EQ(parsed.config.start_mode, 0x13);
  const Parsed plain = Parse("program=T.EXE\n");
  ASSERT_TRUE(plain.ok);
  EXPECT_FALSE(plain.config.has_start_ticks);
  EXPECT_EQ(plain.config.start_mode, 3);
  EXPECT_FALSE(Parse("program=T.EXE\nstart=1573040\n").ok);  // the next day's tick 0
  EXPECT_FALSE(Parse("program=T.EXE\nmode=80\n").ok);        // the keep-memory bit
}

// An empty value is valid for both names: the tail becomes a zero length byte followed directly by
// 0Dh, and the key list adds no key.
TEST(DriverConfig, EmptyTailAndNoKeysStillEndTheTailWithCarriageReturn) {
  const Parsed parsed = Parse("program=TICKWAVE.EXE\ntail=\nkeys=\n");
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.config.command_tail[0], 0);
  EXPECT_EQ(parsed.config.command_tail[1], 0x0D);
  EXPECT_EQ(parsed.state.key_count, 0);
}

// Each text breaks one rule and is otherwise valid, so a failure points at that rule. The first is
// refused only after its lines have parsed, by the closing check for a program; 127 characters is
// one more than the tail can hold.
TEST(DriverConfig, RefusesWhatItCannotRunFaithfully) {
  EXPECT_FALSE(Parse("tail= A.TXT\n").ok);                // no program
  EXPECT_FALSE(Parse("program=T.EXE\nkeys=NOKEY\n").ok);  // unknown key name
  EXPECT_FALSE(Parse("program=T.EXE\nkeys=a@x1\n").ok);   // tick not a number
  EXPECT_FALSE(Parse("program=T.EXE\nspeed=fast\n").ok);  // unknown line
  EXPECT_FALSE(Parse("program=T.EXE\ntail=" + std::string(127, 'x') + "\n").ok);  // tail too long
}

}  // namespace
