/*
 * Checks how a text screen's state becomes a frame of pixels, and how elapsed time becomes blink
 * phases. Most tests start from a blank screen, set a few cells or cursor fields, render, and look
 * at single dots by cell and scan line. Glyph shapes are held against FreeType's own drawing from
 * the font file, both written out as text so that a failure shows the two pictures. Later tests
 * compare whole pictures: a stretched frame with the native one, and an updated frame with one
 * drawn anew.
 */
#include "frontend/common/render/frame_renderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <string>

namespace render {
namespace {

// The index is the four-bit colour number of an attribute, so 0Ah shows as kLightGreen on kBlack.
constexpr Rgb kBlack = kVgaTextPalette[0];
constexpr Rgb kBlue = kVgaTextPalette[1];
constexpr Rgb kGrey = kVgaTextPalette[7];
constexpr Rgb kLightGreen = kVgaTextPalette[10];
constexpr Rgb kYellow = kVgaTextPalette[14];

ScreenState BlankScreen(uint8_t rows = 30) {
  ScreenState state;
  state.rows = rows;
  // Keeps the cursor's scan lines out of the cells under test; tests about the cursor turn it back
  // on.
  state.cursor_hidden = true;
  return state;
}

// Whether the dot at (dot, line) of the cell at (row, col) is `colour`.
bool DotIs(const Frame& frame, int row, int col, int dot, int line, Rgb colour) {
  // Cell (7, 33) begins at pixel x = 33 * 9 = 297, y = 7 * 16 = 112. This holds for 80 columns
  // only, as 40-column cells are 18 pixels wide.
  return frame.PixelAt(col * kCellWidthPx + dot, row * kCellHeightPx + line) == colour;
}

// The 9x16 dots FreeType draws for a code point from the font file, as
// '#' and '.', one line a scan line.
std::string FontRendering(char32_t code_point) {
  FT_Library library;
  FT_Face face;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  EXPECT_EQ(FT_New_Face(library, TICKWAVE_VGA_FONT, 0, &face), 0);
  // A width of 0 tells FreeType to use the height for both, here the cell's 16 scan lines.
  FT_Set_Pixel_Sizes(face, 0, 16);
  FT_Load_Char(face, code_point, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME);
  // Each line takes 10 characters, 9 dots and a newline, so a dot's index is line * 10 + dot.
  std::string dots(16 * 10, '.');
  for (int line = 0; line < 16; ++line) dots[line * 10 + 9] = '\n';
  const FT_GlyphSlot glyph = face->glyph;
  const int top = static_cast<int>(face->size->metrics.ascender >> 6) - glyph->bitmap_top;
  for (unsigned y = 0; y < glyph->bitmap.rows; ++y) {
    for (unsigned x = 0; x < glyph->bitmap.width; ++x) {
      // The mono bitmap packs eight pixels to a byte, leftmost in the highest bit, and pitch is
      // the bytes per row: x = 9 is bit 6 of the row's second byte.
      if ((glyph->bitmap.buffer[y * glyph->bitmap.pitch + x / 8] >> (7 - x % 8)) & 1) {
        dots[(top + y) * 10 + glyph->bitmap_left + x] = '#';
      }
    }
  }
  // The glyph slot belongs to the face, so its dots are copied out before the face is released.
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return dots;
}

// Uses the same layout as FontRendering, so the two strings compare directly. Any colour other
// than the given one counts as '.', so the caller must pass the cell's own foreground.
std::string CellDots(const Frame& frame, int row, int col, Rgb foreground) {
  std::string dots;
  for (int line = 0; line < 16; ++line) {
    for (int dot = 0; dot < 9; ++dot)
      dots += DotIs(frame, row, col, dot, line, foreground) ? '#' : '.';
    dots += '\n';
  }
  return dots;
}

TEST(FrameRenderer, GlyphsInACellAreTheFontsRenderingDotForDot) {
  // 'A'; the smiley of 01h; box-drawing C4h and full block DBh, whose 9th
  // dot repeats the 8th; B3h, a line graphic outside C0h-DFh; and 'ß' (E1h).
  const struct {
    // The renderer gets the text mode's character code, FreeType the Unicode code point of the
    // same glyph.
    uint8_t character;
    char32_t code_point;
  } cases[] = {{'A', U'A'}, {0x01, U'☺'}, {0xC4, U'─'}, {0xDB, U'█'}, {0xB3, U'│'}, {0xE1, U'ß'}};
  for (const auto& c : cases) {
    ScreenState state = BlankScreen();
    state.At(7, 33) = {c.character, 0x0A};
    const Frame frame = RenderFrame(state);
    EXPECT_EQ(CellDots(frame, 7, 33, kLightGreen), FontRendering(c.code_point))
        << "character " << int{c.character};
  }
}

TEST(FrameRenderer, NinthDotRepeatsTheEighthOnlyForC0hToDFh) {
  ScreenState state = BlankScreen();
  state.At(0, 0) = {0xC4, 0x07};  // ─, drawn on line 7
  state.At(0, 1) = {0xDB, 0x07};  // █
  state.At(0, 2) = {0xB0, 0x07};  // ░, outside the range
  state.line_graphics = true;
  Frame frame = RenderFrame(state);
  EXPECT_TRUE(DotIs(frame, 0, 0, 8, 7, kGrey));
  EXPECT_TRUE(DotIs(frame, 0, 1, 8, 3, kGrey));
  for (int line = 0; line < 16; ++line) EXPECT_TRUE(DotIs(frame, 0, 2, 8, line, kBlack));
  // Without line graphics the ninth dot is background even for C4h.
  state.line_graphics = false;
  frame = RenderFrame(state);
  EXPECT_TRUE(DotIs(frame, 0, 0, 8, 7, kBlack));
}

TEST(FrameRenderer, SizeIsTheModesOwn) {
  EXPECT_EQ(RenderFrame(BlankScreen(30)).height_px, 480);
  const Frame frame = RenderFrame(BlankScreen(25));
  EXPECT_EQ(frame.width_px, 720);
  EXPECT_EQ(frame.height_px, 400);
  // Three bytes a pixel in the default format, with no padding between lines.
  EXPECT_EQ(frame.pixels.size(), 720u * 400 * 3);
}

TEST(FrameRenderer, AttributeGivesForegroundAndBackground) {
  ScreenState state = BlankScreen();
  // The low four bits, Eh, pick colour 14 for the foreground; the high four, 1, pick blue.
  state.At(2, 3) = {0xDB, 0x1E};  // yellow full block on blue
  state.At(2, 4) = {' ', 0x1E};
  const Frame frame = RenderFrame(state);
  EXPECT_TRUE(DotIs(frame, 2, 3, 0, 0, kYellow));
  EXPECT_TRUE(DotIs(frame, 2, 4, 0, 0, kBlue));
  EXPECT_TRUE(DotIs(frame, 2, 4, 8, 15, kBlue));
}

TEST(FrameRenderer, BlinkAttributeHidesTheCharacterInTheOffPhaseOrBrightensTheBackground) {
  ScreenState state = BlankScreen();
  state.At(0, 0) = {0xDB, 0x9E};  // blinking yellow on blue (background 9 without blink)
  state.blink_phase_on = true;
  EXPECT_TRUE(DotIs(RenderFrame(state), 0, 0, 0, 0, kYellow));
  state.blink_phase_on = false;
  EXPECT_TRUE(DotIs(RenderFrame(state), 0, 0, 0, 0, kBlue));
  // The phase is still off here, so a yellow block shows that the phase no longer matters. Bit 7
  // now belongs to the background: 9Eh gives colour 9 instead of 1.
  state.blink_enabled = false;
  state.At(0, 1) = {' ', 0x9E};
  const Frame frame = RenderFrame(state);
  EXPECT_TRUE(DotIs(frame, 0, 0, 0, 0, kYellow));
  EXPECT_TRUE(DotIs(frame, 0, 1, 0, 0, kVgaTextPalette[9]));
}

TEST(FrameRenderer, CursorCoversItsScanLinesInTheCellsForegroundWhenShown) {
  ScreenState state = BlankScreen();
  state.At(4, 10) = {' ', 0x0A};
  state.cursor_hidden = false;
  state.cursor_row = 4;
  state.cursor_col = 10;
  state.cursor_start = 14;
  state.cursor_end = 15;
  Frame frame = RenderFrame(state);
  EXPECT_TRUE(DotIs(frame, 4, 10, 0, 13, kBlack));
  EXPECT_TRUE(DotIs(frame, 4, 10, 0, 14, kLightGreen));
  EXPECT_TRUE(DotIs(frame, 4, 10, 8, 15, kLightGreen));

  state.cursor_start = 0;  // block
  EXPECT_TRUE(DotIs(RenderFrame(state), 4, 10, 4, 0, kLightGreen));
  state.cursor_phase_on = false;
  EXPECT_TRUE(DotIs(RenderFrame(state), 4, 10, 4, 0, kBlack));
  state.cursor_phase_on = true;
  state.cursor_start = 0x20;  // the hidden bit
  state.cursor_hidden = true;
  EXPECT_TRUE(DotIs(RenderFrame(state), 4, 10, 4, 0, kBlack));
  // With the hidden flag cleared and the phase on, only a start below the end can keep the cursor
  // away.
  state.cursor_hidden = false;
  state.cursor_start = 15;  // start below end: none, as on a VGA
  state.cursor_end = 14;
  EXPECT_TRUE(DotIs(RenderFrame(state), 4, 10, 4, 15, kBlack));
}

TEST(FrameRenderer, GraphicsModeIsABlackFrame) {
  ScreenState state = BlankScreen();
  state.mode = 0x12;
  // White blocks on grey, so any cell drawn as text would leave bytes other than 0.
  for (ScreenCell& cell : state.cells) cell = {0xDB, 0x7F};
  const Frame frame = RenderFrame(state);
  for (uint8_t byte : frame.pixels) ASSERT_EQ(byte, 0);
}

TEST(FrameRenderer, FortyColumnCellsAreTwiceAsWide) {
  ScreenState state = BlankScreen(25);
  state.mode = 1;
  state.columns = 40;
  state.At(0, 39) = {0xDB, 0x0E};
  const Frame frame = RenderFrame(state);
  EXPECT_EQ(frame.width_px, 720);
  // The last cell covers x = 702 to 719; pixel 701 still belongs to the blank cell on its left.
  EXPECT_EQ(frame.PixelAt(39 * 18, 0), kYellow);
  EXPECT_EQ(frame.PixelAt(39 * 18 + 17, 0), kYellow);  // the 9th dot, doubled
  EXPECT_EQ(frame.PixelAt(39 * 18 - 1, 0), kBlack);
}

TEST(FrameRenderer, MonochromeModeUnderlinesAndReverses) {
  ScreenState state = BlankScreen(25);
  state.mode = 7;
  // Spaces set no dots of their own, so the grey found in the first two cells can only be the
  // underline or the reversed background.
  state.At(0, 0) = {' ', 0x01};   // underline
  state.At(0, 1) = {' ', 0x70};   // reverse
  state.At(0, 2) = {0xDB, 0x0F};  // bright
  const Frame frame = RenderFrame(state);
  EXPECT_TRUE(DotIs(frame, 0, 0, 3, 13, Rgb{0xAA, 0xAA, 0xAA}));
  EXPECT_TRUE(DotIs(frame, 0, 0, 3, 12, kBlack));
  EXPECT_TRUE(DotIs(frame, 0, 1, 3, 3, Rgb{0xAA, 0xAA, 0xAA}));
  EXPECT_TRUE(DotIs(frame, 0, 2, 3, 3, Rgb{0xFF, 0xFF, 0xFF}));
}

TEST(FrameRenderer, FourHundredLinesFillFourHundredAndEightyAsTheMonitorStretchesThem) {
  ScreenState state = BlankScreen(25);
  state.At(24, 0) = {0xDB, 0x0E};  // the last row
  Frame stretched;
  RenderFrameToHeight(state, 480, stretched);
  EXPECT_EQ(stretched.width_px, 720);
  EXPECT_EQ(stretched.height_px, 480);
  const Frame native = RenderFrame(state);
  for (int y = 0; y < 480; ++y) {
    const int source = y * 400 / 480;
    ASSERT_EQ(stretched.PixelAt(0, y), native.PixelAt(0, source)) << "line " << y;
  }
  EXPECT_EQ(stretched.PixelAt(0, 479), kYellow);
  // The row's first line, 384 of 400, is line 461 of 480.
  EXPECT_EQ(stretched.PixelAt(0, 461), kYellow);
  // 460 * 400 / 480 rounds down to 383, the last line of row 23.
  EXPECT_EQ(stretched.PixelAt(0, 460), kBlack);
}

TEST(FrameRenderer, UpdatingAFrameGivesTheSamePixelsAsDrawingItAnew) {
  // Each case needs something here to change: a visible cursor, text around it and a blinking
  // cell. Going from 25 to 30 rows also ends the stretching from 400 to 480 lines, so the whole
  // picture shifts.
  ScreenState before = BlankScreen(25);
  before.cursor_hidden = false;
  before.cursor_row = 3;
  before.cursor_col = 5;
  for (int col = 0; col < 20; ++col) before.At(3, col) = {static_cast<uint8_t>('a' + col), 0x0A};
  before.At(10, 0) = {'B', 0x8E};  // blinking
  const struct {
    const char* change;
    void (*apply)(ScreenState&);
  } cases[] = {
      {"a character typed",
       [](ScreenState& s) {
         // Lands in the cursor's own cell, so character and cursor must both be redrawn.
         s.At(3, 5) = {'X', 0x0A};
       }},
      {"the cursor moved", [](ScreenState& s) { s.cursor_row = 4; }},
      {"the cursor's blink", [](ScreenState& s) { s.cursor_phase_on = false; }},
      {"the characters' blink", [](ScreenState& s) { s.blink_phase_on = false; }},
      {"a new palette",
       [](ScreenState& s) {
         // Colour 0 is the background of every cell set above, so the change reaches far beyond
         // single characters.
         s.palette[0] = Rgb{1, 2, 3};
       }},
      {"30 rows", [](ScreenState& s) { s.rows = 30; }},
      {"a graphics mode", [](ScreenState& s) { s.mode = 0x13; }},
  };
  for (const auto& c : cases) {
    ScreenState after = before;
    c.apply(after);
    Frame updated;
    RenderFrameToHeight(before, 480, updated);
    // The frame passed in must already hold the picture of the first state at the same height,
    // which the call before provides.
    UpdateFrameToHeight(before, after, 480, updated);
    Frame fresh;
    RenderFrameToHeight(after, 480, fresh);
    EXPECT_TRUE(updated.pixels == fresh.pixels) << c.change;
  }
}

TEST(FrameRenderer, RgbaFramesAreOpaque) {
  ScreenState state = BlankScreen(25);
  state.At(0, 0) = {0xDB, 0x0E};
  const Frame frame = RenderFrame(state, PixelFormat::Rgba32);
  EXPECT_EQ(frame.pixels.size(), 720u * 400 * 4);
  EXPECT_EQ(frame.PixelAt(0, 0), kYellow);
  // Alpha is the fourth byte of each pixel; the first and the last are checked.
  EXPECT_EQ(frame.pixels[3], 0xFF);
  EXPECT_EQ(frame.pixels.back(), 0xFF);
}

TEST(BlinkPhase, FollowsTheVerticalRetracesOfTheMode) {
  // 480 lines at 60 Hz: the cursor toggles every 8 retraces (133333 us),
  // characters every 16; 400 lines at 70 Hz: every 114286 us and 228571 us.
  const struct {
    uint64_t microseconds;
    int rows;
    // The cursor's phase comes first, then the characters'.
    BlinkPhase phase;
  } cases[] = {
      {0, 30, {true, true}},       {133333, 30, {true, true}},  {133334, 30, {false, true}},
      {266667, 30, {true, false}}, {533334, 30, {true, true}},  {114285, 25, {true, true}},
      {114286, 25, {false, true}}, {228572, 25, {true, false}},
  };
  // Times on both sides of a toggle catch rounding: 8 retraces at 60 Hz take 133333.3 us, so at
  // 133333 the eighth is not yet complete and the cursor is still on.
  for (const auto& c : cases) {
    EXPECT_EQ(BlinkPhaseAt(c.microseconds, c.rows), c.phase) << c.microseconds << " us, " << c.rows;
  }
}

}  // namespace
}  // namespace render
