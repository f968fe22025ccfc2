// The typing screen: 80x25 colour mode, 30 rows on a VGA, the cursor
// hidden for the start pause and a block while typing.
#include "viewer_run.h"

namespace viewer_test {
namespace {

using DisplayTest = ViewerRunTest;

TEST_F(DisplayTest, VgaShowsThirtyRowsWhileTyping) {
  WriteFile("file.txt", "x");
  RunResult run = Run({.tail = " file.txt f", .keys = "SPACE", .adapter = pcsim::Adapter::Vga});
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.waits.size(), 1u);
  EXPECT_EQ(run.waits[0].rows, 30);
  EXPECT_EQ(run.final_screen.rows, 25) << "the farewell's mode set ends the timing";
  EXPECT_EQ(run.final_screen.mode, 3);
}

// What the rows shown do not tell: the timing goes out with interrupts
// off, the clock and sync polarities after it, then the print-screen
// routine with interrupts back on.
TEST_F(DisplayTest, ThirtyRowTimingsGoOutWithInterruptsOff) {
  WriteFile("file.txt", "");
  RunResult run = Run({.tail = " file.txt", .keys = "SPACE"});
  std::vector<LoggedEvent> crtc = run.PortWrites(0x3D4);
  ASSERT_GE(crtc.size(), 8u);
  for (size_t i = 0; i < 8; ++i) EXPECT_FALSE(crtc[i].interrupts_enabled) << "word " << i;
  std::vector<LoggedEvent> misc = run.PortWrites(0x3C2);
  ASSERT_GE(misc.size(), 1u);
  EXPECT_EQ(misc[0].value & 0xCC, 0xC4) << "sync polarities set, 28 MHz clock";
  EXPECT_FALSE(misc[0].interrupts_enabled);
  EXPECT_GT(misc[0].clocks, crtc[7].clocks);
  int print_screen = run.Find(
      [](const LoggedEvent& e) { return e.IsInt(0x10, 0x12) && LowByte(e.in.bx) == 0x20; });
  ASSERT_GE(print_screen, 0);
  EXPECT_GT(run.events[print_screen].clocks, misc[0].clocks);
}

TEST_F(DisplayTest, EgaKeepsTwentyFiveRows) {
  WriteFile("file.txt", "x");
  RunResult run = Run({.tail = " file.txt f", .keys = "SPACE", .adapter = pcsim::Adapter::Ega});
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.waits.size(), 1u);
  EXPECT_EQ(run.waits[0].rows, 25);
  EXPECT_TRUE(run.PortWrites(0x3D4).empty());
  EXPECT_TRUE(run.PortWrites(0x3C2).empty());
  EXPECT_TRUE(run.Interrupts(0x10, 0x12).empty());
}

TEST_F(DisplayTest, CursorHiddenForTheOneSecondPauseThenABlock) {
  WriteFile("file.txt", "x");
  RunResult run = Run({.tail = " file.txt f", .keys = "SPACE"});
  std::vector<LoggedEvent> shapes = run.Interrupts(0x10, 0x01);
  ASSERT_GE(shapes.size(), 3u);
  EXPECT_EQ(shapes[0].in.cx, 0x2020);
  EXPECT_EQ(shapes[1].in.cx, 0x0007);
  double pause_ticks = Ticks(shapes[1].clocks - shapes[0].clocks);
  EXPECT_GE(pause_ticks, 17.0);
  EXPECT_LE(pause_ticks, 20.0);
  // The mode set and the clear come before, and no byte during the pause.
  int mode_set = run.Find([](const LoggedEvent& e) { return e.IsInt(0x10, 0x00); });
  ASSERT_GE(mode_set, 0);
  EXPECT_EQ(LowByte(run.events[mode_set].in.ax), 3);
  EXPECT_LT(run.events[mode_set].clocks, shapes[0].clocks);
  EXPECT_GT(run.ByteReadClocks().at(0), shapes[1].clocks);
  EXPECT_EQ(run.waits.at(0).cursor_start, 0);
  EXPECT_EQ(run.waits.at(0).cursor_end, 7);
}

}  // namespace
}  // namespace viewer_test
