// The typing loop: one byte a pass, heard before it is drawn, paced by the
// speed that the command line and the keys 1 2 3 choose.
#include "viewer_run.h"

#include "machine/pcsim/keyboard.h"
#include "program/runtime/console.h"
#include "program/runtime/operations.h"
#include "program/runtime/records.h"
#include "program/viewer/viewer.h"

namespace viewer_test {
namespace {

using TypingTest = ViewerRunTest;

constexpr uint8_t kLightGreenOnBlack = 0x0A;

enum class Pace { Fast, Middle, Slow };

// Middle ends its pause at the clock's next step (one tick a byte), slow
// at the second (two), fast makes none (a click burst, well under a tick).
Pace PaceOf(double ticks_per_byte) {
  // The bounds lie halfway between the nominal paces of 0, 1 and 2 ticks, so 0.95 is still Middle
  // and 1.95 Slow. MedianByteTicks also gives 0 for fewer than two reads, which counts as Fast
  // here.
  if (ticks_per_byte < 0.5) return Pace::Fast;
  if (ticks_per_byte < 1.5) return Pace::Middle;
  return Pace::Slow;
}

std::string PaceName(Pace pace) {
  switch (pace) {
    case Pace::Fast: return "fast";
    case Pace::Middle: return "middle";
    case Pace::Slow: return "slow";
  }
  return "?";
}

// Byte read times within [from_tick, to_tick) of simulated time.
std::vector<uint64_t> ReadsBetween(const RunResult& run, double from_tick, double to_tick) {
  std::vector<uint64_t> out;
  for (uint64_t c : run.ByteReadClocks()) {
    if (Ticks(c) >= from_tick && Ticks(c) < to_tick) out.push_back(c);
  }
  return out;
}

TEST_F(TypingTest, TypesEveryByteLightGreenOnBlackAndEndsInTheFarewell) {
  WriteFile("file.txt", "Hello\r\nworld");
  RunResult run = Run({.tail = " file.txt f", .keys = "SPACE"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.ByteReadClocks().size(), 12u);
  ASSERT_EQ(run.waits.size(), 1u);
  const ScreenShot& screen = run.waits[0];
  EXPECT_EQ(screen.Row(1), "Hello");
  EXPECT_EQ(screen.Row(2), "world");
  EXPECT_EQ(screen.AttrAt(1, 1), kLightGreenOnBlack);
  EXPECT_EQ(screen.AttrAt(2, 5), kLightGreenOnBlack);
  EXPECT_EQ(screen.AttrAt(20, 40), kLightGreenOnBlack);  // cleared in 10 on 0
  // 400 data-bit flips a byte and a silencing write after each pause; the
  // line feed's beep adds one more.
  EXPECT_EQ(run.PortWrites(0x61).size(), 12u * 401u + 2u);
}

TEST_F(TypingTest, EmptyFileGoesToTheFarewellAfterTheStartPause) {
  WriteFile("file.txt", "");
  RunResult run = Run({.tail = " file.txt", .keys = "SPACE"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.ByteReadClocks().empty());
  EXPECT_TRUE(run.PortWrites(0x61).empty()) << "no click";
  ASSERT_EQ(run.waits.size(), 1u);
  EXPECT_GE(Ticks(run.waits[0].clocks), 17.0) << "the one-second start pause";
  EXPECT_EQ(run.waits[0].Row(1), "");
  EXPECT_EQ(run.waits[0].Row(3), "PRESS ANY KEY TO RETURN TO SYSTEM.");
}

TEST_F(TypingTest, ClickLeavesTheSpeakerBitsAsReadAndEachPassSilencesIt) {
  WriteFile("file.txt", "ab");
  RunResult run = Run({.tail = " file.txt f", .keys = "SPACE"});
  std::vector<LoggedEvent> writes = run.PortWrites(0x61);
  // Neither byte is a line feed, so no beep adds writes: 802 in all, pass 0 at indexes 0 to 400
  // and pass 1 at 401 to 801.
  ASSERT_EQ(writes.size(), 2u * 401u);
  for (int pass = 0; pass < 2; ++pass) {
    const LoggedEvent* burst = &writes[pass * 401];
    uint8_t first = static_cast<uint8_t>(burst[0].value);
    for (int i = 1; i < 400; ++i) {
      EXPECT_EQ(burst[i].value ^ burst[i - 1].value, 0x02) << "flip " << i;
    }
    // burst[0] is already the value after the first flip, so first ^ 0x02 is the bit as it stood
    // before. Starting from 0x30, the writes run 0x32, 0x30 and so on, and the 400th is 0x30
    // again.
    EXPECT_EQ(burst[399].value, first ^ 0x02) << "an even number of flips";
    EXPECT_EQ(burst[400].value & 0x03, 0) << "ToneOff after the pause";
  }
}

TEST_F(TypingTest, BareLineFeedsKeepTheColumnAndEachBeepsBeforeItsClick) {
  WriteFile("file.txt", "ab\ncd\nef");
  RunResult run = Run({.tail = " file.txt f", .keys = "SPACE"});
  EXPECT_EQ(run.exit_code, 0);
  const ScreenShot& screen = run.waits.at(0);
  EXPECT_EQ(screen.Row(1), "ab");
  // A line feed without a carriage return moves down only, so 'c' lands in column 3, just past the
  // end of "ab".
  EXPECT_EQ(screen.Row(2), "  cd");
  EXPECT_EQ(screen.Row(3), "    ef");

  std::vector<LoggedEvent> modes = run.PortWrites(0x43);
  ASSERT_EQ(modes.size(), 2u);
  std::vector<LoggedEvent> divisors = run.PortWrites(0x42);
  ASSERT_EQ(divisors.size(), 4u);
  for (int beep = 0; beep < 2; ++beep) {
    // 0xB6 sets timer channel 2 to a square wave and to take its divisor low byte first. 62798 is
    // 0xF54E, so 0x4E comes before 0xF5; from the 1.193 MHz input that makes about 19 Hz.
    EXPECT_EQ(modes[beep].value, 0xB6);
    EXPECT_EQ(divisors[2 * beep].value | (divisors[2 * beep + 1].value << 8), 62798);
  }

  // The first line feed's pass: read, tone on, 0.03 s, tone off, click.
  int read = run.Find([](const LoggedEvent& e) { return e.IsInt(0x21, 0x3F); });
  int skip = 0;
  while (skip < 2) {  // past the reads of 'a' and 'b'
    // Find tests the start index too, hence read + 1; from read itself it would return the same
    // call again.
    read = run.Find([](const LoggedEvent& e) { return e.IsInt(0x21, 0x3F); }, read + 1);
    ++skip;
  }
  int mode = run.Find([](const LoggedEvent& e) { return e.IsPortWrite(0x43); }, read);
  int tone_on = run.Find([](const LoggedEvent& e) { return e.IsPortWrite(0x61); }, mode);
  int tone_off = run.Find([](const LoggedEvent& e) { return e.IsPortWrite(0x61); }, tone_on + 1);
  // Find gives -1 when nothing matches; without a mode write this stops the test before events is
  // indexed with a -1.
  ASSERT_GT(mode, read);
  EXPECT_EQ(run.events[tone_on].value & 0x03, 0x03);
  EXPECT_EQ(run.events[tone_off].value & 0x03, 0x00);
  double beep_ticks = Ticks(run.events[tone_off].clocks - run.events[tone_on].clocks);
  EXPECT_GT(beep_ticks, 0.0);
  // 0.03 s is about 0.55 tick, but the clock that the pause watches moves once a tick, so the beep
  // can last from almost nothing to a whole tick.
  EXPECT_LE(beep_ticks, 1.1) << "0.03 s ends at the clock's next step";
  // Then the 400 flips of the click burst.
  int next_read = run.Find([](const LoggedEvent& e) { return e.IsInt(0x21, 0x3F); }, read + 1);
  int flips = 0;
  // Starting after tone_off and stopping before the next read keeps the beep's own two writes and
  // the next pass out of the count.
  for (int i = tone_off + 1; i < next_read; ++i) flips += run.events[i].IsPortWrite(0x61);
  EXPECT_EQ(flips, 401);  // and the pass's closing ToneOff
}

TEST_F(TypingTest, BellByteSoundsAfterItsClickAndTabAnd26AreGlyphs) {
  // The literal is split because a hex escape takes every hex digit that follows: "\x07b" would be
  // the single byte 0x7B.
  WriteFile("file.txt",
            "a\x07"
            "b\t\x1A"
            "c");
  RunResult run = Run({.tail = " file.txt f", .keys = "SPACE"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.ByteReadClocks().size(), 6u) << "typed to the physical end";
  const ScreenShot& screen = run.waits.at(0);
  EXPECT_EQ(screen.text[0].substr(0, 5), std::string("ab\t\x1A"
                                                     "c"));

  int bell = run.Find([](const LoggedEvent& e) { return e.IsInt(0x10, 0x0E) && e.al() == 7; });
  ASSERT_GE(bell, 0) << "the console's bell, BIOS teletype of 7";
  // Its pass: read of the second byte, 400 flips, ToneOff, then the bell.
  std::vector<uint64_t> reads = run.ByteReadClocks();
  int flips = 0;
  int last_61 = -1;
  for (int i = 0; i < bell; ++i) {
    // Writes before the second byte's read belong to the click of 'a' and are left out. Finding
    // all 401 ahead of the bell shows that the pass's ToneOff came first too.
    if (run.events[i].IsPortWrite(0x61) && run.events[i].clocks >= reads[1]) {
      ++flips;
      last_61 = i;
    }
  }
  EXPECT_EQ(flips, 401);
  EXPECT_EQ(run.events[last_61].value & 0x03, 0);
}

// One letter of either case, alone or behind -, / or \, picks the pace. The whole word must match:
// "fast" and "FF" begin with the right letter and still fall back to middle, as "x" does.
TEST_F(TypingTest, SpeedKeywordChoosesThePace) {
  struct Case {
    const char* keyword;
    Pace pace;
  };
  const Case cases[] = {
      {"", Pace::Middle},  {"m", Pace::Middle}, {"\\M", Pace::Middle},  {"f", Pace::Fast},
      {"-F", Pace::Fast},  {"/f", Pace::Fast},  {"\\F", Pace::Fast},    {"S", Pace::Slow},
      {"-s", Pace::Slow},  {"/S", Pace::Slow},  {"fast", Pace::Middle}, {"FF", Pace::Middle},
      {"x", Pace::Middle},
  };
  WriteFile("file.txt", "0123456789");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    RunResult run = Run({.tail = std::string(" file.txt ") + c.keyword, .keys = "SPACE"});
    EXPECT_EQ(run.exit_code, 0);
    std::vector<uint64_t> reads = run.ByteReadClocks();
    ASSERT_EQ(reads.size(), 10u);
    EXPECT_EQ(PaceName(PaceOf(MedianByteTicks(reads))), PaceName(c.pace));
  }
}

// Counts the calls of ArgString by parameter, then asks the run-time's own.
int arg_string_calls[3];
// The table's entry from before the hook. It lives at namespace scope, like the counters, because
// the table takes a plain function pointer, which can carry no state.
CountedString (*own_arg_string)(uint16_t);
CountedString CountingArgString(uint16_t index) {
  if (index < 3) ++arg_string_calls[index];
  return own_arg_string(index);
}
// Given as RunOptions::entry, this runs in place of ProgramStart. The hook goes in after both
// start-ups, so the counts cover ViewerMain alone.
void StartCountingArgString(uint16_t prefix_segment) {
  RuntimeStartup(prefix_segment);
  ConsoleStartup();
  // In each run the table must hold the run-time's own entry again by now; saving
  // CountingArgString here would make it call itself without end.
  own_arg_string = RuntimeTable.arg_string;
  RuntimeTable.arg_string = CountingArgString;
  ViewerMain();
}

TEST_F(TypingTest, EachOfTheTwentyFourKeywordsIsComparedWithAFreshParameterTwo) {
  WriteFile("file.txt", "x");
  for (const char* tail : {" file.txt", " file.txt m", " file.txt \\S"}) {
    SCOPED_TRACE(tail);
    arg_string_calls[1] = arg_string_calls[2] = 0;
    RunResult run = Run({.tail = tail, .keys = "SPACE", .entry = StartCountingArgString});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(arg_string_calls[1], 1);
    // The count is the same with no keyword, "m" or "\S", so a match does not cut the comparisons
    // short.
    EXPECT_EQ(arg_string_calls[2], 24);
  }
  arg_string_calls[2] = 0;
  Run({.tail = "", .keys = "SPACE,SPACE", .entry = StartCountingArgString});
  EXPECT_EQ(arg_string_calls[2], 0) << "no file name: parameter 2 is not looked at";
}

TEST_F(TypingTest, FastMakesNoPauseAtAll) {
  WriteFile("file.txt", "abc");
  RunResult run = Run({.tail = " file.txt f", .keys = "SPACE"});
  uint64_t first_read = run.ByteReadClocks().at(0);
  int clock_reads = 0;
  // The start pause may read the clock, so only calls later than the first byte's read are
  // counted.
  for (const LoggedEvent& e : run.Interrupts(0x21, 0x2C)) clock_reads += e.clocks > first_read;
  EXPECT_EQ(clock_reads, 0) << "the DOS clock is not read once typing has begun";
}

TEST_F(TypingTest, MiddleIsOneTickABytesSlowTwo) {
  WriteFile("file.txt", std::string(20, 'x'));
  RunResult middle = Run({.tail = " file.txt", .keys = "SPACE"});
  EXPECT_NEAR(MedianByteTicks(middle.ByteReadClocks()), 1.0, 0.05);
  RunResult slow = Run({.tail = " file.txt s", .keys = "SPACE"});
  EXPECT_NEAR(MedianByteTicks(slow.ByteReadClocks()), 2.0, 0.05);
}

TEST_F(TypingTest, KeysOneTwoThreeChangeThePaceForTheNextBytes) {
  // The 200 bytes must outlast the fast stretch from tick 60 to 70; if the file ended there, the
  // last window would hold no reads and its median of 0 would pass for fast.
  WriteFile("file.txt", std::string(200, 'x'));
  // Middle from the start; 1 at tick 30 slows, 3 at tick 60 speeds up,
  // 2 at tick 70 goes back to middle.
  RunResult run = Run({.tail = " file.txt", .keys = "1@30,3@60,2@70,ESC@90,SPACE"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(PaceOf(MedianByteTicks(ReadsBetween(run, 20, 29))), Pace::Middle);
  EXPECT_EQ(PaceOf(MedianByteTicks(ReadsBetween(run, 33, 59))), Pace::Slow);
  EXPECT_EQ(PaceOf(MedianByteTicks(ReadsBetween(run, 61, 69))), Pace::Fast);
  EXPECT_EQ(PaceOf(MedianByteTicks(ReadsBetween(run, 72, 89))), Pace::Middle);
}

TEST_F(TypingTest, OtherKeysAndExtendedKeysAreDroppedWithoutEffect) {
  // At a tick each, 60 bytes would last until about tick 78, so it is ESC at 55 and not the end of
  // the file that stops the typing.
  WriteFile("file.txt", std::string(60, 'x'));
  RunResult run = Run({.tail = " file.txt", .keys = "a@25,UP@30,F1@35,ENTER@40,ESC@55,SPACE"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(PaceOf(MedianByteTicks(ReadsBetween(run, 20, 54))), Pace::Middle);
  EXPECT_EQ(run.waits.size(), 1u) << "only the farewell waited";
}

TEST_F(TypingTest, KeyDuringTheStartPauseActsInTheFirstPass) {
  WriteFile("file.txt", std::string(8, 'x'));
  // Tick 5 lies within the start pause of about 18 ticks. In the three pace runs the key asks for
  // another pace than the keyword, so the median shows which of them won.
  RunResult slow = Run({.tail = " file.txt f", .keys = "1@5,SPACE"});
  EXPECT_EQ(PaceOf(MedianByteTicks(slow.ByteReadClocks())), Pace::Slow);
  RunResult fast = Run({.tail = " file.txt s", .keys = "3@5,SPACE"});
  EXPECT_EQ(PaceOf(MedianByteTicks(fast.ByteReadClocks())), Pace::Fast);
  RunResult middle = Run({.tail = " file.txt f", .keys = "2@5,SPACE"});
  EXPECT_EQ(PaceOf(MedianByteTicks(middle.ByteReadClocks())), Pace::Middle);
  RunResult escape = Run({.tail = " file.txt", .keys = "ESC@5,SPACE"});
  EXPECT_EQ(escape.exit_code, 0);
  EXPECT_TRUE(escape.ByteReadClocks().empty()) << "ESC ends before the first byte";
}

TEST_F(TypingTest, EscapeEndsTheTypingAndTheFarewellWaitsForANewKey) {
  WriteFile("file.txt", std::string(100, 'x'));
  RunResult run = Run({.tail = " file.txt", .keys = "ESC@30"});
  // The ESC was dropped, so the farewell's wait finds nothing.
  EXPECT_EQ(run.exit_code, pcsim::kOutOfKeysExitCode);
  // Typing begins near tick 18 and ESC comes at 30, which makes about 12 bytes at one a tick; the
  // bounds leave a margin on both sides.
  size_t typed = run.ByteReadClocks().size();
  EXPECT_GT(typed, 5u);
  EXPECT_LT(typed, 20u);
  ASSERT_EQ(run.waits.size(), 1u);
  EXPECT_EQ(run.waits[0].Row(3), "PRESS ANY KEY TO RETURN TO SYSTEM.");
  // Each byte read is also on the screen, so ESC takes effect between passes, not between a read
  // and its drawing.
  EXPECT_EQ(run.waits[0].Row(1), std::string(typed, 'x'));
}

}  // namespace
}  // namespace viewer_test
