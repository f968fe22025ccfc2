// The farewell screen: a prompt in the typing screen, a new key, then the
// file closed, the underline cursor, mode 3, the banner and "Bye!".
#include "machine/pcsim/memory.h"
#include "viewer_run.h"

namespace viewer_test {
namespace {

using FarewellTest = ViewerRunTest;

TEST_F(FarewellTest, PromptStandsBehindTheTypedTextInGreen) {
  WriteFile("file.txt", "hi");
  RunResult run = Run({.tail = " file.txt f", .keys = "SPACE"});
  // One key wait in the whole run: the typing itself blocks on no key, so this screen is the
  // farewell prompt.
  ASSERT_EQ(run.waits.size(), 1u);
  const ScreenShot& prompt = run.waits[0];
  EXPECT_EQ(prompt.Row(1), "hi");
  EXPECT_EQ(prompt.Row(2), "");
  EXPECT_EQ(prompt.Row(3), "PRESS ANY KEY TO RETURN TO SYSTEM.");
  EXPECT_EQ(prompt.AttrAt(3, 1), 0x02);
  EXPECT_EQ(prompt.Row(4), ">");
  EXPECT_EQ(prompt.AttrAt(4, 1), 0x02);
  // Cursor positions count from 0, while Row and AttrAt count from 1: row 3, column 1 is the cell
  // just after the ">" of Row(4).
  EXPECT_EQ(prompt.cursor_row, 3);
  EXPECT_EQ(prompt.cursor_col, 1);
  EXPECT_EQ(prompt.cursor_start, 0) << "still the block cursor";
  EXPECT_EQ(prompt.cursor_end, 7);
}

TEST_F(FarewellTest, AfterTheKeyCloseCursorModeBannerAndBye) {
  WriteFile("file.txt", "hi");
  RunResult run = Run({.tail = " file.txt f", .keys = "SPACE"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.reason.empty()) << run.reason;

  int wait = run.Find([](const LoggedEvent& e) { return e.kind == LoggedEvent::Kind::KeyWait; });
  ASSERT_GE(wait, 0);
  // Each search starts at the key wait, which passes over the cursor shape and mode set made at
  // start-up.
  int close = run.Find([](const LoggedEvent& e) { return e.IsInt(0x21, 0x3E); }, wait);
  int cursor = run.Find([](const LoggedEvent& e) { return e.IsInt(0x10, 0x01); }, wait);
  int mode = run.Find([](const LoggedEvent& e) { return e.IsInt(0x10, 0x00); }, wait);
  ASSERT_GE(close, 0);
  ASSERT_GE(cursor, 0);
  ASSERT_GE(mode, 0);
  EXPECT_LT(close, cursor);
  EXPECT_LT(cursor, mode);
  EXPECT_EQ(run.events[cursor].in.cx, 0x0607);
  EXPECT_EQ(LowByte(run.events[mode].in.ax), 3);
  // The same search from the first event must land on the same index; an earlier close would give
  // a smaller one.
  EXPECT_EQ(run.Find([](const LoggedEvent& e) { return e.IsInt(0x21, 0x3E); }), close)
      << "closed only after the key";

  const ScreenShot& bye = run.final_screen;
  EXPECT_EQ(bye.mode, 3);
  EXPECT_EQ(bye.rows, 25);
  ExpectBannerAtTop(bye);
  EXPECT_EQ(bye.Row(5), "Bye!");
  EXPECT_EQ(bye.AttrAt(5, 1), 0x07);
  // The last cell shows that the grey attribute covers the whole screen, not only the written
  // lines.
  EXPECT_EQ(bye.AttrAt(25, 80), 0x07);
  // Counted from 0, this is the start of the line below "Bye!".
  EXPECT_EQ(bye.cursor_row, 5);
  EXPECT_EQ(bye.cursor_col, 0);
  EXPECT_EQ(bye.cursor_start, 6);
  EXPECT_EQ(bye.cursor_end, 7);
}

TEST_F(FarewellTest, KeyboardBufferIsEmptyAtTheEnd) {
  WriteFile("file.txt", "hi");
  RunResult run = Run({.tail = " file.txt f", .keys = "SPACE"});
  EXPECT_EQ(run.exit_code, 0);
  pcsim::Memory& memory = machine().memory();
  // These BIOS data area words are the head and tail of the keyboard buffer; they are equal when
  // no key is stored. The machine is read after the run, so it must still exist here.
  EXPECT_EQ(memory.Word(pcsim::Linear(0x40, 0x1A)), memory.Word(pcsim::Linear(0x40, 0x1C)));
}

}  // namespace
}  // namespace viewer_test
