// Whole runs on a long-name host: the file named by a quoted long name
// with spaces, the speed word after it, and the program's own long path.
#include <filesystem>
#include <string>

#include "program/entry/program.h"
#include "program/longname/layer.h"
#include "program/runtime/console.h"
#include "program/runtime/operations.h"
#include "program/runtime/records.h"
#include "program/viewer/viewer.h"
#include "viewer_run.h"

namespace viewer_test {
namespace {

using LongNamesTest = ViewerRunTest;

constexpr char kText[] = "0123456789abcdefghij";

// Middle ends its pause at the clock's next step, slow at the second, and
// fast makes none.
const char* PaceOf(double ticks_per_byte) {
  return ticks_per_byte < 0.5 ? "fast" : ticks_per_byte < 1.5 ? "middle" : "slow";
}

struct QuotedCase {
  std::string file;
  std::string tail;
  std::string pace;
};

TEST_F(LongNamesTest, AQuotedLongNameIsTypedAtTheSpeedThatFollowsIt) {
  const QuotedCase cases[] = {
      {"My Long File.txt", " \"My Long File.txt\" S", "slow"},
      {"Two  Spaces.txt", " \"Two  Spaces.txt\"", "middle"},
      {"S", " \"S\" s", "slow"},  // a file named like a speed keyword
      {"-F", " -F f", "fast"},    // and one unquoted
  };
  for (const QuotedCase& c : cases) {
    SCOPED_TRACE(c.tail);
    WriteFile(c.file, kText);
    RunResult run = Run({.tail = c.tail, .keys = "SPACE"});
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_EQ(run.waits.size(), 1u);
    EXPECT_EQ(run.waits[0].Row(1), kText);
    EXPECT_EQ(PaceOf(MedianByteTicks(run.ByteReadClocks())), c.pace);
    std::filesystem::remove(Path(c.file));
  }
}

TEST_F(LongNamesTest, OnAPlainHostTheQuoteIsAnOrdinaryCharacterAndTheOpenFails) {
  WriteFile("My Long File.txt", kText);
  RunResult run =
      Run({.tail = " \"My Long File.txt\" S", .keys = "", .host = pcsim::HostKind::PlainDos});
  EXPECT_EQ(run.exit_code, kOpenFailedExitCode);
  EXPECT_TRUE(run.waits.empty());
  EXPECT_EQ(run.final_screen.Row(2), "Error accessing specified file!");
}

TEST_F(LongNamesTest, AQuotedNameInALongDirectoryIsTyped) {
  std::filesystem::create_directories(Path("Long Directory"));
  WriteFile("Long Directory/Read Me Now.txt", kText);
  RunResult run = Run({.tail = " \"Long Directory\\Read Me Now.txt\" f", .keys = "SPACE"});
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.waits.size(), 1u);
  EXPECT_EQ(run.waits[0].Row(1), kText);
}

CountedString parameter_zero;
void StartAndAskParameterZero(uint16_t prefix_segment) {
  RuntimeStartup(prefix_segment);
  ConsoleStartup();
  longname::LayerStartup();
  parameter_zero = ArgString(0);
  ViewerMain();
}

TEST_F(LongNamesTest, ParameterZeroIsTheProgramsLongPath) {
  std::filesystem::create_directories(Path("Tick Wave"));
  WriteFile("Tick Wave/TICKWAVE.EXE", "MZ");
  parameter_zero = CountedString{};
  RunResult run = Run({.tail = "",
                       .keys = "SPACE,SPACE",
                       .entry = StartAndAskParameterZero,
                       .program_path = "C:\\TICKWA~1\\TICKWAVE.EXE"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(std::string(parameter_zero.text, parameter_zero.length), "C:\\Tick Wave\\TICKWAVE.EXE");
}

}  // namespace
}  // namespace viewer_test
