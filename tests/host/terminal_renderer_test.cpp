/*
 * Checks the escape sequences and text that turn successive ScreenImage pictures into a terminal
 * display. The renderer remembers what it last drew, so a test renders once to set the starting
 * state, changes the picture, and looks at what the next call writes. Some tests compare those
 * bytes exactly, to hold down the cost of typing and scrolling; others feed them to a TextTerminal
 * and compare its rows and cursor with the picture. Renderer and terminal both carry state from
 * call to call, so the terminal has to be given each output once and in order. The final text
 * printed from a screen is checked apart from this.
 */
#include "frontend/linux/live/terminal_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "frontend/common/cp437.h"
#include "text_terminal.h"

namespace host {
namespace {

// A row of the screen as the terminal shows it, in UTF-8.
std::string RowText(const ScreenImage& screen, int row) {
  std::string text;
  for (int col = 0; col < 80; ++col) {
    const uint8_t c = screen.At(static_cast<uint8_t>(row), static_cast<uint8_t>(col)).character;
    // Character 0 shows as a blank. The others go through the table, so codes below 0x20 become
    // glyphs instead of control bytes, which TextTerminal would refuse or obey.
    AppendUtf8(c == 0 ? u' ' : kCp437ToUnicode[c], text);
  }
  return text;
}

// A blank 30-row screen in light green on black, with the cursor left at its default position.
// Tests that type use the same attribute 0x0A, so that no colour change adds to the bytes they
// count.
ScreenImage TypingScreen() {
  ScreenImage screen;
  screen.rows = 30;
  for (auto& cell : screen.cells) cell = {' ', 0x0A};
  screen.cursor_start = 0;
  screen.cursor_end = 15;  // block
  return screen;
}

TEST(TerminalRenderer, SameScreenTwiceWritesNothing) {
  TerminalRenderer renderer(30);
  ScreenImage screen = TypingScreen();
  std::string out;
  renderer.Render(screen, out);
  EXPECT_FALSE(out.empty());
  out.clear();
  renderer.Render(screen, out);
  EXPECT_EQ(out, "");
}

// Printing a glyph moves the terminal's own cursor one column on, just where the picture's cursor
// goes, so neither a cursor move nor a colour is needed after the first full draw.
TEST(TerminalRenderer, ATypedByteCostsOneByte) {
  TerminalRenderer renderer(30);
  ScreenImage screen = TypingScreen();
  std::string out;
  renderer.Render(screen, out);
  for (char c : std::string("Hello")) {
    screen.At(screen.cursor_row, screen.cursor_col) = {static_cast<uint8_t>(c), 0x0A};
    ++screen.cursor_col;
    out.clear();
    renderer.Render(screen, out);
    EXPECT_EQ(out, std::string(1, c));
  }
}

// What typing sends: a space is the space itself, not a cursor move; a line
// end is CR and LF, and at the bottom of the typing window (the BIOS
// scrolls rows 1-25 of the 30) the LF alone scrolls the window.
TEST(TerminalRenderer, TypingCostsAboutOneByteAByte) {
  TerminalRenderer renderer(30);
  TextTerminal terminal(30);
  ScreenImage screen = TypingScreen();
  for (int row = 0; row < 24; ++row) {
    for (int col = 0; col < 60; ++col) {
      screen.At(static_cast<uint8_t>(row), static_cast<uint8_t>(col)).character =
          static_cast<uint8_t>('A' + (row + col) % 26);
    }
  }
  // This row lies below the typing window and must stay put when the window scrolls. Being grey
  // and drawn last, it also leaves the terminal in another colour than the typed text.
  for (int col = 0; col < 80; ++col) screen.At(29, static_cast<uint8_t>(col)) = {'-', 0x07};
  screen.cursor_row = 24;
  std::string out;
  renderer.Render(screen, out);
  ASSERT_TRUE(terminal.Apply(out)) << terminal.error();
  // Copies rows 1-24 to rows 0-23, going downwards so that each row is read before it is
  // overwritten, then blanks row 24. The cursor fields are left alone: a line feed keeps its
  // column.
  auto scroll_window = [&screen] {
    for (int row = 0; row < 24; ++row) {
      for (int col = 0; col < 80; ++col) {
        screen.At(static_cast<uint8_t>(row), static_cast<uint8_t>(col)) =
            screen.At(static_cast<uint8_t>(row + 1), static_cast<uint8_t>(col));
      }
    }
    for (int col = 0; col < 80; ++col) screen.At(24, static_cast<uint8_t>(col)) = {' ', 0x0A};
  };
  // The second of the two line ends finds the cursor already in column 0, so its CR (index 14)
  // changes nothing and the expected output there is empty.
  const std::string text = "a b  c\r\nde f\r\n\r\ng";
  // The first byte's colour follows the grey row drawn last.
  const std::vector<std::string> expected = {"\x1b[92ma", " ",  "b", " ",  " ", "c",
                                             "\r",        "\n", "d", "e",  " ", "f",
                                             "\r",        "\n", "",  "\n", "g"};
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      screen.cursor_col = 0;
    } else if (c == '\n') {
      scroll_window();
    } else {
      // A typed space leaves the cell as it was, since the row is blank in the same attribute;
      // only the cursor differs, and the renderer must still answer with a space.
      screen.At(screen.cursor_row, screen.cursor_col) = {static_cast<uint8_t>(c), 0x0A};
      ++screen.cursor_col;
    }
    out.clear();
    renderer.Render(screen, out);
    ASSERT_TRUE(terminal.Apply(out)) << terminal.error();
    if (i == 7) {
      // The first scroll sets the window's margins once.
      EXPECT_NE(out.find("\x1b[1;25r"), std::string::npos);
    } else {
      EXPECT_EQ(out, expected[i]) << i;
    }
  }
  // The short outputs count only if the picture is right as well, so the whole terminal is
  // compared, with the rows outside the window.
  for (int row = 0; row < 30; ++row) EXPECT_EQ(terminal.Row(row), RowText(screen, row)) << row;
}

// An 80x24 terminal shows the rows in use: a help page's 25th row is blank
// and left out; typing in rows 1-25 shows the 24 that end at the cursor.
TEST(TerminalRenderer, ShortTerminalShowsTheRowsInUse) {
  struct Case {
    int screen_rows;
    int last_used_row;
    int cursor_row;
    int expected_top;
  };
  // In the second case rows 0-24 are in use, one more than fits, so the view starts at row 1 and
  // the cursor's row 24 lands on terminal row 23. In the last case the screen is used down to row
  // 29, but the cursor in row 3 keeps the view at the top.
  for (const Case& c :
       {Case{25, 22, 22, 0}, Case{30, 24, 24, 1}, Case{30, 10, 10, 0}, Case{30, 29, 3, 0}}) {
    TerminalRenderer renderer(24);
    TextTerminal terminal(24);
    ScreenImage screen = TypingScreen();
    screen.rows = static_cast<uint8_t>(c.screen_rows);
    for (int row = 0; row <= c.last_used_row; ++row) {
      screen.At(static_cast<uint8_t>(row), 0).character = static_cast<uint8_t>('A' + row % 26);
    }
    screen.cursor_row = static_cast<uint8_t>(c.cursor_row);
    screen.cursor_col = 5;
    std::string out;
    renderer.Render(screen, out);
    ASSERT_TRUE(terminal.Apply(out)) << terminal.error();
    EXPECT_EQ(renderer.view_top(), c.expected_top) << c.screen_rows << " " << c.last_used_row;
    for (int row = 0; row < 24 && row + c.expected_top < c.screen_rows; ++row) {
      EXPECT_EQ(terminal.Row(row), RowText(screen, row + c.expected_top)) << row;
    }
    EXPECT_EQ(terminal.row(), c.cursor_row - c.expected_top);
    EXPECT_EQ(terminal.col(), 5);
  }
}

// The attribute counts blue as 1 and red as 4, the terminal the other way round, so bits 0 and 2
// change places: brown, 6, becomes 33, and blue, 1, becomes 44 as a background. Bright colours use
// 90-97. In 0xF1 the top bit is blinking, which leaves background 7. The leading 0 clears what an
// earlier cell set, such as blinking.
TEST(TerminalRenderer, ColoursAreTheVgaPaletteWithoutBold) {
  EXPECT_EQ(SgrOf(0x0A), "0;92;40");    // light green on black
  EXPECT_EQ(SgrOf(0x07), "0;37;40");    // light grey
  EXPECT_EQ(SgrOf(0x08), "0;90;40");    // dark grey: bright black
  EXPECT_EQ(SgrOf(0x06), "0;33;40");    // brown
  EXPECT_EQ(SgrOf(0x1F), "0;97;44");    // white on blue
  EXPECT_EQ(SgrOf(0x4E), "0;93;41");    // yellow on red
  EXPECT_EQ(SgrOf(0xF1), "0;34;47;5");  // blinking
}

TEST(TerminalRenderer, CursorShapeFollowsTheScanLines) {
  TerminalRenderer renderer(30);
  ScreenImage screen = TypingScreen();
  std::string out;
  renderer.Render(screen, out);
  EXPECT_NE(out.find("\x1b[1 q"), std::string::npos);  // block
  screen.cursor_start = 13;
  screen.cursor_end = 14;
  out.clear();
  renderer.Render(screen, out);
  EXPECT_EQ(out, "\x1b[3 q");  // underline, nothing else
  // Hiding sends its own sequence alone; the shape, unchanged since the last call, is not sent
  // again.
  screen.cursor_hidden = true;
  out.clear();
  renderer.Render(screen, out);
  EXPECT_EQ(out, "\x1b[?25l");
}

// Each row's letters are shifted by one from the row above, so without a terminal scroll nearly
// all the text would have to be sent again. The 40-row terminal adds rows below the screen that
// must not move with it.
TEST(TerminalRenderer, ScrollingTextScrollsTheTerminal) {
  for (int terminal_rows : {30, 40}) {
    TerminalRenderer renderer(terminal_rows);
    TextTerminal terminal(terminal_rows);
    ScreenImage screen = TypingScreen();
    for (int row = 0; row < 30; ++row) {
      for (int col = 0; col < 60; ++col) {
        screen.At(static_cast<uint8_t>(row), static_cast<uint8_t>(col)).character =
            static_cast<uint8_t>('A' + (row + col) % 26);
      }
    }
    std::string out;
    renderer.Render(screen, out);
    ASSERT_TRUE(terminal.Apply(out)) << terminal.error();
    const size_t full_size = out.size();
    // The BIOS scrolls up a row at the bottom.
    for (int row = 0; row < 29; ++row) {
      for (int col = 0; col < 80; ++col) {
        screen.At(static_cast<uint8_t>(row), static_cast<uint8_t>(col)) =
            screen.At(static_cast<uint8_t>(row + 1), static_cast<uint8_t>(col));
      }
    }
    for (int col = 0; col < 80; ++col) screen.At(29, static_cast<uint8_t>(col)) = {' ', 0x0A};
    screen.At(29, 0).character = 'z';
    screen.cursor_row = 29;
    screen.cursor_col = 1;
    out.clear();
    renderer.Render(screen, out);
    ASSERT_TRUE(terminal.Apply(out)) << terminal.error();
    // The first draw holds at least 30 * 60 = 1800 letters; the scroll, the new letter and the
    // cursor together must stay under a twentieth of the full draw.
    EXPECT_LT(out.size() * 20, full_size) << terminal_rows;
    for (int row = 0; row < 30; ++row) EXPECT_EQ(terminal.Row(row), RowText(screen, row)) << row;
    if (terminal_rows > 30) {
      EXPECT_EQ(terminal.Row(30), std::string(80, ' '));
    }
  }
}

// Random cell changes, scrolls of random windows and cursor moves, on
// terminals as tall as the screen, shorter and taller: the terminal always
// shows the view's rows of the screen, and the cursor where it is.
TEST(TerminalRenderer, RandomChangesLeaveTheTerminalShowingTheScreen) {
  for (int terminal_rows : {30, 24, 40}) {
    // Seeding anew for each height starts each from the same sequence, so a failure comes back at
    // the same round.
    std::mt19937 random(7);
    TerminalRenderer renderer(terminal_rows);
    TextTerminal terminal(terminal_rows);
    ScreenImage screen = TypingScreen();
    for (int round = 0; round < 300; ++round) {
      if (round % 3 == 1) {
        const int first = static_cast<int>(random() % 20);
        // `last` runs from first + 2 to 29, so row + 1 below never leaves the 30 rows. With first
        // = 19 the remainder is 0 to 8 and `last` is 21 to 29.
        const int last = first + 2 + static_cast<int>(random() % (28 - first));
        for (int row = first; row < last; ++row) {
          for (int col = 0; col < 80; ++col) {
            screen.At(static_cast<uint8_t>(row), static_cast<uint8_t>(col)) =
                screen.At(static_cast<uint8_t>(row + 1), static_cast<uint8_t>(col));
          }
        }
        for (int col = 0; col < 80; ++col)
          screen.At(static_cast<uint8_t>(last), static_cast<uint8_t>(col)) = {' ', 0x0A};
      }
      // Every tenth round changes many cells at once, the others 1 to 8, so that both heavy and
      // sparse updates are drawn.
      const int changes = round % 10 == 0 ? 500 : 1 + static_cast<int>(random() % 8);
      for (int i = 0; i < changes; ++i) {
        auto& cell =
            screen.At(static_cast<uint8_t>(random() % 30), static_cast<uint8_t>(random() % 80));
        // Any byte may come up, 0 and the control codes included. The attributes vary to mix
        // colour sequences into the text; the terminal drops them, so only text and cursor are
        // compared.
        cell = {static_cast<uint8_t>(random() % 4 == 0 ? ' ' : random() % 256),
                static_cast<uint8_t>(random() % 3 == 0 ? random() % 256 : 0x0A)};
      }
      screen.cursor_row = static_cast<uint8_t>(random() % 30);
      screen.cursor_col = static_cast<uint8_t>(random() % 80);
      std::string out;
      renderer.Render(screen, out);
      ASSERT_TRUE(terminal.Apply(out)) << terminal.error();
      const int top = renderer.view_top();
      for (int row = 0; row < std::min(terminal_rows, 30); ++row) {
        // This stops at the first mismatch, because later rounds build on the same renderer and
        // terminal and would only repeat it.
        ASSERT_EQ(terminal.Row(row), RowText(screen, row + top))
            << terminal_rows << " rows, round " << round << " row " << row;
      }
      ASSERT_EQ(terminal.row(), screen.cursor_row - top) << terminal_rows << " round " << round;
      ASSERT_EQ(terminal.col(), screen.cursor_col) << terminal_rows << " round " << round;
    }
  }
}

// Equal bytes mean that Invalidate also forgets colour, cursor position and cursor shape, not just
// the cells.
TEST(TerminalRenderer, InvalidateDrawsEverythingAgain) {
  TerminalRenderer renderer(25);
  ScreenImage screen = TypingScreen();
  screen.rows = 25;
  screen.At(3, 3).character = 'Q';
  std::string first;
  renderer.Render(screen, first);
  renderer.Invalidate();
  std::string again;
  renderer.Render(screen, again);
  EXPECT_EQ(again, first);
}

// The colour is written where it changes, so B and y share one sequence, and each row with text
// ends in a reset. Blanks at the end of a row are dropped: row 1 leaves a bare line end, and the
// empty cursor row 2 leaves nothing until it holds text.
TEST(FinalScreenText, RowsDownToTheCursorTrimmed) {
  ScreenImage screen;
  screen.rows = 25;
  for (auto& cell : screen.cells) cell = {' ', 0x07};
  screen.At(0, 0).character = 'B';
  screen.At(0, 1).character = 'y';
  screen.At(0, 2) = {'e', 0x0A};
  screen.At(9, 0).character = 'X';  // below the cursor: not shown
  screen.cursor_row = 2;
  screen.cursor_col = 0;
  EXPECT_EQ(FinalScreenText(screen),
            "\x1b[0;37;40mBy\x1b[0;92;40me\x1b[0m\r\n"
            "\r\n");
  screen.At(2, 0).character = '>';  // text on the cursor row is kept too
  EXPECT_EQ(FinalScreenText(screen),
            "\x1b[0;37;40mBy\x1b[0;92;40me\x1b[0m\r\n\r\n\x1b[0;37;40m>\x1b[0m\r\n");
}

}  // namespace
}  // namespace host
