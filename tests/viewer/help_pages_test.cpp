// The help pages: shown when no file is named, in the console's start-up
// mode, each left with the space key only.
#include <string>

#include "viewer_run.h"

#include "machine/pcsim/keyboard.h"

namespace viewer_test {
namespace {

using HelpPagesTest = ViewerRunTest;

constexpr uint8_t kGreyOnBlack = 0x07;

// The run waits once per page, so waits[0] is page 1 and waits[1] is page 2. Attributes are
// sampled at the first cell of a coloured word and, for single letters, also at the cell behind
// it, to show that the colour ends there.
TEST_F(HelpPagesTest, PageOneStandsWordForWordInItsColours) {
  RunResult run = Run({.tail = "", .keys = "SPACE,SPACE"});
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.waits.size(), 2u);
  const ScreenShot& page = run.waits[0];

  ExpectBannerAtTop(page);
  const char* body[] = {
      "Hi there! Have you ever wondered why futuristic computers in stupid movies",
      "and games always display text slowly, char after char, with beep after each",
      "one, and in green on black? Have you ever wanted your PC to do it? You didn't?",
      "Try it, anyway! Tickwave will display any text file in exactly such a way -",
      "green on black, char after char, with sounds. On VGA it will use special 80x30",
      "text mode which looks very nice. On other cards, standard text mode will be",
      "used. PC honker is used to generate sound. While reading the text, you may",
      "press ESC to quit.",
  };
  // Eight lines fill rows 5 to 12, which leaves row 13 as the blank line before the usage text.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(page.Row(5 + i), body[i]);
    EXPECT_EQ(page.AttrAt(5 + i, 1), kGreyOnBlack);
  }
  EXPECT_EQ(page.Row(13), "");
  EXPECT_EQ(page.Row(14), "Program usage: TICKWAVE.EXE file_to_display speed_to_display_text_with");
  EXPECT_EQ(page.AttrAt(14, 1), 0x07);
  // Columns count from 1. "Program usage: " takes 15 cells, so the program name covers 16 to 27;
  // the space at 28 already has the next colour, and the 15 letters of file_to_display end at 43.
  EXPECT_EQ(page.AttrAt(14, 16), 0x0A);  // TICKWAVE.EXE
  EXPECT_EQ(page.AttrAt(14, 28), 0x0D);  // file_to_display, with its space
  EXPECT_EQ(page.AttrAt(14, 44), 0x0E);  // speed_to_display_text_with
  EXPECT_EQ(page.Row(15), "");
  EXPECT_EQ(page.Row(16), "You may use three parameters to set the speed: S (slowest),");
  // The S is the 48th character of the line; the space after it is grey again.
  EXPECT_EQ(page.AttrAt(16, 48), 0x0C);
  EXPECT_EQ(page.AttrAt(16, 49), 0x07);
  EXPECT_EQ(page.Row(17), "M (middle - default), F (fastest).");
  EXPECT_EQ(page.AttrAt(17, 1), 0x0C);
  EXPECT_EQ(page.AttrAt(17, 2), 0x07);
  // The F stands at column 23, behind the 22 characters of "M (middle - default), ".
  EXPECT_EQ(page.AttrAt(17, 23), 0x0C);
  EXPECT_EQ(page.AttrAt(17, 24), 0x07);
  EXPECT_EQ(page.Row(18),
            "You may also change the speeed of displaying text while reading it. To do");
  EXPECT_EQ(page.Row(19), "it, simply press an appropriate key when the text is displayed.");
  EXPECT_EQ(page.Row(20),
            "Key 1 turns on the slowest speed. Key 2 turns on the default middle speed.");
  EXPECT_EQ(page.AttrAt(20, 5), 0x0C);
  EXPECT_EQ(page.AttrAt(20, 6), 0x07);
  // The 2 of the second sentence: its "Key " begins at column 35, so the digit falls on 39.
  EXPECT_EQ(page.AttrAt(20, 39), 0x0C);
  EXPECT_EQ(page.Row(21), "Key 3 turns on the fastest speed.");
  EXPECT_EQ(page.AttrAt(21, 5), 0x0C);
  EXPECT_EQ(page.Row(22), "");
  EXPECT_EQ(page.Row(23), "Press space to continue.");
  EXPECT_EQ(page.AttrAt(23, 1), 0x0B);
  // Blanks of the cleared page in 7 on 0.
  EXPECT_EQ(page.AttrAt(1, 1), kGreyOnBlack);
  // The first and last cells of the screen together stand for the cleared background.
  EXPECT_EQ(page.AttrAt(25, 80), kGreyOnBlack);
}

TEST_F(HelpPagesTest, PageTwoHasItsContactLineAndEndsTheProgram) {
  RunResult run = Run({.tail = "", .keys = "SPACE,SPACE"});
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.waits.size(), 2u);
  const ScreenShot& page = run.waits[1];
  EXPECT_EQ(page.Row(1), "");
  // The text of this row is left open; it only has to be present and grey.
  EXPECT_NE(page.Row(2), "");
  EXPECT_EQ(page.AttrAt(2, 1), 0x07);
  EXPECT_EQ(page.Row(5), "");
  EXPECT_EQ(page.Row(6), "Published with its sources.");
  EXPECT_EQ(page.AttrAt(6, 1), 0x0A);
  EXPECT_EQ(page.Row(8), "Write to the Tickwave developers with your ideas.");
  EXPECT_EQ(page.AttrAt(8, 1), 0x0F);
  for (int row = 9; row <= 21; ++row) EXPECT_EQ(page.Row(row), "") << "row " << row;
  // The prompt is one row higher than on page 1, where it stands in row 23. That difference lets
  // the other tests tell from rows 22 and 23 which page is up.
  EXPECT_EQ(page.Row(22), "Press space to continue.");
  EXPECT_EQ(page.AttrAt(22, 1), 0x0B);
  // No trace of page 1 is left.
  EXPECT_EQ(page.Row(23), "");
}

TEST_F(HelpPagesTest, OnlySpaceContinuesOtherKeysAreDropped) {
  // a, ENTER and an arrow key are read and dropped; page 1 stays.
  RunResult run = Run({.tail = "", .keys = "a,ENTER,UP,SPACE,SPACE"});
  EXPECT_EQ(run.exit_code, 0);
  // The arrow key's scan code (48h) comes without a wait of its own.
  ASSERT_EQ(run.waits.size(), 5u);
  // Each wait holds the screen as it was before its key came. Waits 0 to 3 belong to a, ENTER, UP
  // and the first SPACE, so all four still show page 1; the fifth, for the last SPACE, shows page
  // 2.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(run.waits[i].Row(23), "Press space to continue.") << "wait " << i;
  }
  EXPECT_EQ(run.waits[4].Row(22), "Press space to continue.");
  EXPECT_EQ(run.waits[4].Row(23), "");
}

// An extended key is delivered as a zero and then its scan code. For ALT-D that code is 20h, the
// same number as the space character, so the second byte passes the test for a space and one ALT-D
// leaves each page.
TEST_F(HelpPagesTest, AltDContinuesSinceItsScanCodeIsThatOfASpace) {
  RunResult run = Run({.tail = "", .keys = "ALT-D,ALT-D"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.reason.empty()) << run.reason;
}

TEST_F(HelpPagesTest, WaitsOnPageOneWhenNoKeyComes) {
  RunResult run = Run({.tail = "", .keys = ""});
  EXPECT_EQ(run.exit_code, pcsim::kOutOfKeysExitCode);  // the machine's end: no key left to give
  // The single wait is the one that found no key, so the program neither went on to page 2 nor
  // ended by itself.
  ASSERT_EQ(run.waits.size(), 1u);
  EXPECT_EQ(run.waits[0].Row(23), "Press space to continue.");
}

TEST_F(HelpPagesTest, ShownInTheStartUpModeWithoutAModeSet) {
  // A blank first parameter is no file name; the second is not looked at.
  // (On a long-name host only the space separates, and a tab is a name.)
  for (const char* tail : {"", "   ", " \t"}) {
    RunResult run = Run({.tail = tail,
                         .keys = "SPACE,SPACE",
                         .host = std::string(tail) == " \t" ? pcsim::HostKind::PlainDos
                                                            : pcsim::HostKind::WindowsDosBox});
    EXPECT_EQ(run.exit_code, 0) << "tail '" << tail << "'";
    // Function 00h of INT 10h is the mode set; with no such call the page can only be standing in
    // the mode the machine started with.
    EXPECT_TRUE(run.Interrupts(0x10, 0x00).empty()) << "tail '" << tail << "'";
    // Two waits show that the help pages came up, since a tail taken as a file name would lead to
    // the open instead.
    ASSERT_EQ(run.waits.size(), 2u);
    EXPECT_EQ(run.waits[0].rows, 25);
  }
}

TEST_F(HelpPagesTest, MonochromeStartUpModeIsKeptAndAGraphicsModeBecomesThree) {
  struct Case {
    uint8_t start_mode;
    uint8_t shown_mode;
    size_t mode_sets;  // the console's own take-over of a graphics mode
  };
  // Mode 7 is a text mode and stays, with no mode set. Mode 13h is graphics, so one mode set
  // brings the screen to mode 3 before page 1 is written.
  for (const Case& c : {Case{7, 7, 0}, Case{0x13, 3, 1}}) {
    SCOPED_TRACE(static_cast<int>(c.start_mode));
    RunResult run = Run({.tail = "", .keys = "SPACE,SPACE", .start_mode = c.start_mode});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.Interrupts(0x10, 0x00).size(), c.mode_sets);
    ASSERT_EQ(run.waits.size(), 2u);
    EXPECT_EQ(run.waits[0].mode, c.shown_mode);
    EXPECT_EQ(run.waits[0].Row(5),
              "Hi there! Have you ever wondered why futuristic computers in stupid movies");
    EXPECT_EQ(run.waits[0].Row(23), "Press space to continue.");
    // The mode must also hold for page 2, so clearing between the pages may not change it.
    EXPECT_EQ(run.waits[1].mode, c.shown_mode);
  }
}

}  // namespace
}  // namespace viewer_test
