// The console on the simulated PC: the byte table of ConsoleWrite, the
// window and its scrolling, the colours, the start-up takeover of the video
// mode, the pending-code rule, the keys and the break switch.
#include <string>

#include "machine/pcsim/keyboard.h"
#include "machine/pcsim/memory.h"
#include "machine/pcsim/speaker.h"
#include "machine/pcsim/video.h"
#include "program/runtime/console.h"
#include "program/runtime/records.h"
#include "runtime_fixture.h"

namespace {

// Each test starts on a fresh machine whose console ConsoleStartup has just taken over, so cursor,
// window and colours begin in the start-up state that the checks count from.
class Console : public RuntimeMachineTest {
 protected:
  void SetUp() override {
    RuntimeMachineTest::SetUp();
    ConsoleStartup();
    // The switch is a global that outlives the machine, and some tests leave it on; without this
    // reset they would change how later tests treat a Ctrl+Break.
    ConsoleBreakSwitch = false;
  }

  pcsim::Video& video() { return machine().video(); }
  // Row and column 1-based, as the console's window counts.
  std::string RowText(uint8_t row, uint8_t from_col, uint8_t to_col) {
    std::string text;
    for (uint8_t c = from_col; c <= to_col; ++c) {
      // The simulated video counts from 0, so one comes off both numbers: RowText(1, 1, 7) reads
      // row 0, columns 0 to 6.
      text += static_cast<char>(
          video().CharAt(static_cast<uint8_t>(row - 1), static_cast<uint8_t>(c - 1)));
    }
    return text;
  }
  uint8_t Attr(uint8_t row, uint8_t col) {
    return video().AttrAt(static_cast<uint8_t>(row - 1), static_cast<uint8_t>(col - 1));
  }
  uint8_t CursorRow() { return static_cast<uint8_t>(video().cursor_row() + 1); }
  uint8_t CursorCol() { return static_cast<uint8_t>(video().cursor_col() + 1); }
};

TEST_F(Console, PrintableBytesAreDrawnInTheCurrentColours) {
  ConsoleSetColor(10);
  ConsoleSetBackground(1);
  ConsoleWrite("Hi");
  // These bytes go in one at a time through the character overload, because a zero inside a C
  // string would end the text. Each of the four takes a cell, so with "Hi" six cells are filled
  // and the cursor stands at column 7.
  ConsoleWrite(static_cast<char>(0));
  ConsoleWrite('\t');
  ConsoleWrite(static_cast<char>(26));
  ConsoleWrite(static_cast<char>(255));
  // The length 6 is given outright, otherwise the expected string would stop at its embedded zero
  // after "Hi".
  EXPECT_EQ(std::string("Hi\0\t\x1A\xFF", 6), RowText(1, 1, 6));
  // Background 1 sits in the high four bits and colour 10 in the low four: 1 * 16 + 10 = 0x1A.
  for (uint8_t col = 1; col <= 6; ++col) EXPECT_EQ(0x1A, Attr(1, col));
  EXPECT_EQ(1, CursorRow());
  EXPECT_EQ(7, CursorCol());
}

TEST_F(Console, BellSoundsWithoutMovingTheCursorOrDrawing) {
  ConsoleWrite("ab");
  // The check asks for growth of the event list, not for a number, so it does not depend on how
  // many speaker events one bell makes.
  const size_t events_before = machine().speaker().events().size();
  ConsoleWrite('\a');
  EXPECT_GT(machine().speaker().events().size(), events_before);
  EXPECT_EQ(3, CursorCol());
  // Index 2 is the third cell, the one a drawn bell character would have filled after "ab".
  EXPECT_EQ(' ', video().CharAt(0, 2));
}

TEST_F(Console, BackspaceCarriageReturnAndLineFeedOnlyMoveTheCursor) {
  ConsoleWrite("abc\b");
  EXPECT_EQ(3, CursorCol());
  EXPECT_EQ("abc", RowText(1, 1, 3)) << "nothing is erased";
  ConsoleWrite("\r\b");
  EXPECT_EQ(1, CursorCol()) << "no move left of the window";
  // The two letters overwrite a and b while the c stays, which is why the last check finds "xyc".
  ConsoleWrite("xy\n");
  EXPECT_EQ(2, CursorRow());
  EXPECT_EQ(3, CursorCol()) << "a line feed keeps the column";
  // Unlike the bare line feed above, this goes down a row and back to the left edge: row 2, column
  // 3 becomes row 3, column 1.
  ConsoleEndLine();
  EXPECT_EQ(3, CursorRow());
  EXPECT_EQ(1, CursorCol());
  EXPECT_EQ("xyc", RowText(1, 1, 3));
}

// In a window, the left edge is the window's: a carriage return goes there
// and a backspace stops there.
TEST_F(Console, BackspaceAndCarriageReturnStopAtTheWindowsLeftEdge) {
  struct Case {
    const char* text;
    uint8_t column;
  };
  // With the left edge at 11, "abc" leaves the cursor at 14 and the backspace brings it to 13. In
  // "abcdef\r" the f has wrapped to the second row, and the return goes to column 11 of that row.
  for (const Case& c : {Case{"abc\b", 13}, Case{"abc\r", 11}, Case{"a\b\b", 11},
                        Case{"abc\r\b", 11}, Case{"abcdef\r", 11}}) {
    SCOPED_TRACE(c.text);
    // Setting the window also puts the cursor in its top left cell, so each case starts from
    // column 11 whatever the case before it wrote.
    ConsoleSetWindow({11, 3, 15, 4});
    ConsoleWrite(c.text);
    EXPECT_EQ(c.column, CursorCol());
  }
}

TEST_F(Console, TheWindowBoundsWritingWrappingAndScrolling) {
  // Outside text that must survive.
  ConsoleWrite("outside");
  ConsoleSetWindow({11, 3, 15, 4});  // 5 columns, 2 rows
  EXPECT_EQ(3, CursorRow());
  EXPECT_EQ(11, CursorCol());
  ConsoleSetColor(14);
  ConsoleClear();
  EXPECT_EQ("outside", RowText(1, 1, 7));
  EXPECT_EQ(0x0E, Attr(3, 11));
  EXPECT_EQ(0x07, Attr(3, 10)) << "the clear stays in the window";
  // Eight letters in a window five wide: abcde fills row 3, fgh starts row 4, and the cursor ends
  // at 11 + 3 = 14.
  ConsoleWrite("abcdefgh");
  EXPECT_EQ("abcde", RowText(3, 11, 15));
  EXPECT_EQ("fgh  ", RowText(4, 11, 15));
  EXPECT_EQ(4, CursorRow());
  EXPECT_EQ(14, CursorCol());
  // The colour changes between the clear and the scroll, so 0x0C in the new row must come from the
  // scroll and cannot be left over from the clear, which used 0x0E.
  ConsoleSetColor(12);
  ConsoleWrite("\n");  // in the last row: the window scrolls
  EXPECT_EQ("fgh  ", RowText(3, 11, 15));
  EXPECT_EQ("     ", RowText(4, 11, 15));
  EXPECT_EQ(0x0C, Attr(4, 11)) << "the new row is blank in the current colours";
  EXPECT_EQ(4, CursorRow());
  EXPECT_EQ(14, CursorCol());
  EXPECT_EQ(' ', video().CharAt(4, 10)) << "nothing left of the window moved";
  EXPECT_EQ("outside", RowText(1, 1, 7));
}

TEST_F(Console, WritingPastTheLastCellScrollsTheWholeScreen) {
  ConsoleWrite("top");
  const ConsoleWindow w = ConsoleGetWindow();
  EXPECT_EQ(1, w.left);
  EXPECT_EQ(1, w.top);
  EXPECT_EQ(80, w.right);
  EXPECT_EQ(25, w.bottom);
  // From row 1, 24 line ends reach row 25, the last, without scrolling.
  for (int i = 0; i < 24; ++i) ConsoleEndLine();
  EXPECT_EQ(25, CursorRow());
  // The scroll comes as soon as the eightieth character fills the last cell, without waiting for
  // another one: the z's are already in row 24 and the cursor is at the start of a blank row 25.
  ConsoleWrite(std::string(80, 'z').c_str());
  EXPECT_EQ("zzz", RowText(24, 1, 3));
  EXPECT_EQ(25, CursorRow());
  EXPECT_EQ(1, CursorCol());
  EXPECT_EQ("   ", RowText(25, 1, 3));
}

TEST_F(Console, ColoursKeepTheOtherBitsAndDropBlink) {
  ConsoleSetBackground(4);
  ConsoleSetColor(15);
  EXPECT_EQ(0x4F, ConsoleAttribute());
  // 0x12 & 0x0F is 2, and background 4 stays in the high bits, giving 0x42.
  ConsoleSetColor(0x12);  // only bits 0-3 count
  EXPECT_EQ(0x42, ConsoleAttribute());
  // 9 & 7 is 1, so the result is 0x12. The dropped bit 3 would have landed in bit 7 of the
  // attribute, the blink bit.
  ConsoleSetBackground(9);  // only bits 0-2 count
  EXPECT_EQ(0x12, ConsoleAttribute());
}

TEST_F(Console, NothingIsWrittenWhileACodeIsPending) {
  PendingIoResult = 2;
  ConsoleWrite("lost");
  ConsoleEndLine();
  EXPECT_EQ(' ', video().CharAt(0, 0));
  EXPECT_EQ(1, CursorRow());
  EXPECT_EQ(1, CursorCol());
  // TakeIoResult hands over the code and clears it, and that is what lets the next write through.
  EXPECT_EQ(2, TakeIoResult());
  ConsoleWrite("kept");
  EXPECT_EQ("kept", RowText(1, 1, 4));
}

TEST_F(Console, SetModeGivesTheWholeScreenAndTheStartColoursBack) {
  // Window and colour are moved off their defaults first, so the checks below fail if the mode
  // change leaves either alone.
  ConsoleSetWindow({5, 5, 10, 10});
  ConsoleSetColor(12);
  ConsoleSetMode(3);
  EXPECT_EQ(3, video().mode());
  EXPECT_EQ(0x07, ConsoleAttribute());
  const ConsoleWindow w = ConsoleGetWindow();
  EXPECT_EQ(1, w.left);
  EXPECT_EQ(80, w.right);
  EXPECT_EQ(25, w.bottom);
}

TEST_F(Console, StartUpTakesTheColoursAtTheCursorWithoutBlink) {
  // A text cell is a character byte followed by its attribute byte, so offset 1 holds the colours
  // of the top left cell, where the cursor stands.
  machine().memory().SetByte(pcsim::Linear(0xB800, 1), 0x9E);  // blinking yellow on blue
  ConsoleStartup();
  // 0x9E without bit 7 is 0x1E.
  EXPECT_EQ(0x1E, ConsoleAttribute());
  ConsoleWrite('x');
  EXPECT_EQ(0x1E, Attr(1, 1));
}

TEST_F(Console, TheRowsComeFromTheBiosDataArea) {
  // The BIOS keeps the number of rows less one in this byte, so 29 stands for 30 rows. It has to
  // be set before ConsoleStartup, which takes the window's bottom from it.
  machine().memory().SetByte(pcsim::Linear(0x0040, 0x84), 29);
  ConsoleStartup();
  EXPECT_EQ(30, ConsoleGetWindow().bottom);
  for (int i = 0; i < 29; ++i) ConsoleEndLine();
  ConsoleWrite("last");
  EXPECT_EQ(30, CursorRow());
  // A row is 80 cells of 2 bytes, 160 in all, so row 30 starts at 29 * 160 = 4640.
  EXPECT_EQ('l', machine().memory().Byte(pcsim::Linear(0xB800, 29 * 160)));
}

TEST_F(Console, StartUpKeepsMonochromeModeAndWritesToItsMemory) {
  ServiceRegisters regs{};
  // The high byte 0 asks the video BIOS to set a mode and the low byte names mode 7, monochrome
  // text, whose memory is at segment 0xB000 instead of 0xB800.
  regs.ax = 0x0007;
  machine().Interrupt(0x10, regs);
  ConsoleStartup();
  EXPECT_EQ(7, video().mode());
  ConsoleWrite('M');
  EXPECT_EQ('M', machine().memory().Byte(pcsim::Linear(0xB000, 0)));
}

TEST_F(Console, StartUpSetsModeThreeOverAGraphicsMode) {
  machine().memory().SetByte(pcsim::Linear(0x0040, 0x49), 0x13);
  ServiceRegisters regs{};
  // Function 0x0F returns the current mode in the low byte of AX. It confirms that the byte poked
  // above really is where the machine keeps its mode; if not, the test would show nothing and is
  // skipped.
  regs.ax = 0x0F00;
  machine().Interrupt(0x10, regs);
  if ((regs.ax & 0xFF) != 0x13) GTEST_SKIP() << "the machine keeps its mode elsewhere";
  ConsoleStartup();
  EXPECT_EQ(3, video().mode());
}

TEST_F(Console, GetKeyGivesExtendedKeysInTwoCallsAndCtrlBreakAsThree) {
  machine().keyboard().BufferPut(0x1E61);  // a
  // A key word has the scan code in its high byte and the character in its low byte. A zero
  // character marks an extended key, so one word is read as 0 and then 0x3B.
  machine().keyboard().BufferPut(0x3B00);  // F1
  machine().keyboard().BufferPut(0x0000);  // Ctrl+Break
  EXPECT_EQ('a', ConsoleGetKey());
  EXPECT_EQ(0, ConsoleGetKey());
  EXPECT_EQ(0x3B, ConsoleGetKey());
  EXPECT_EQ(3, ConsoleGetKey());
}

TEST_F(Console, WithTheSwitchOnCtrlBreakEndsTheProgramAtTheNextOutput) {
  ConsoleBreakSwitch = true;
  ConsoleWrite("ok");  // no break pending: written
  EXPECT_EQ("ok", RowText(1, 1, 2));
  machine().keyboard().BufferPut(0x0000);
  // The exception is caught by hand because its exit code is checked as well.
  try {
    ConsoleWrite("never");
    FAIL() << "the program went on";
  } catch (const pcsim::ProgramEnded& ended) {
    EXPECT_EQ(0, ended.code);
  }
  // The third cell is where "never" would have begun after "ok", so the break is acted on before
  // the first character is drawn.
  EXPECT_NE('n', video().CharAt(0, 2));
}

TEST_F(Console, WithTheSwitchOnCtrlBreakEndsTheProgramAtTheNextKeyRead) {
  ConsoleBreakSwitch = true;
  machine().keyboard().BufferPut(0x0000);
  EXPECT_THROW(ConsoleGetKey(), pcsim::ProgramEnded);
}

TEST_F(Console, WithTheSwitchOnOtherKeysStayForTheReader) {
  ConsoleBreakSwitch = true;
  machine().keyboard().BufferPut(0x1E61);
  // The write has to look for a break without taking the waiting key out of the buffer, or the
  // read below would not get its a.
  ConsoleWrite("x");
  EXPECT_EQ('a', ConsoleGetKey());
}

}  // namespace
