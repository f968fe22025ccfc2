// What a VGA shows at one instant, as the frame renderer needs it: the
// mode, the text cells with their attributes, the 16 text colours, the
// cursor and where the two blinks stand. The host fills it from the
// simulated PC (host/frame_capture.h); a web page or a test may fill it
// by hand. Nothing here knows the simulated PC.
#pragma once

#include <array>
#include <cstdint>

namespace render {

constexpr int kCellWidthPx = 9;    // a VGA text cell: 9 dots...
constexpr int kCellHeightPx = 16;  // ...by 16 scan lines
constexpr int kMaxColumns = 80;
constexpr int kMaxRows = 50;

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

// The 16 text colours as a VGA's DAC holds them after a mode set (6-bit
// values scaled to 8 bits: 2Ah becomes AAh, 15h becomes 55h).
constexpr std::array<Rgb, 16> kVgaTextPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

struct ScreenCell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  bool operator==(const ScreenCell&) const = default;
};

struct ScreenState {
  uint8_t mode = 3;      // the BIOS mode: 0-3 colour text, 7 monochrome text, others graphics
  uint8_t columns = 80;  // 40 or 80; a 40-column cell is drawn 18 pixels wide
  uint8_t rows = 25;     // rows shown: 25 (400 scan lines), 30 (480), up to kMaxRows
  // Row-major, kMaxColumns cells a row whatever `columns` is.
  std::array<ScreenCell, kMaxColumns * kMaxRows> cells{};
  std::array<Rgb, 16> palette = kVgaTextPalette;
  // Attribute bit 7: blink (true, the VGA's default) or a bright background.
  bool blink_enabled = true;
  // The 9th dot of characters C0h-DFh repeats the 8th, so that box-drawing
  // lines join; the others' 9th dot is background.
  bool line_graphics = true;
  uint8_t cursor_row = 0;
  uint8_t cursor_col = 0;
  uint8_t cursor_start = 14;  // first and last scan line of the cursor, 0-31
  uint8_t cursor_end = 15;    // (a start below the end shows none, as on a VGA)
  bool cursor_hidden = false;
  // Where the blinks stand (BlinkPhaseAt): the cursor shown, and blinking
  // characters shown, at this instant.
  bool cursor_phase_on = true;
  bool blink_phase_on = true;

  ScreenCell& At(int row, int col) { return cells[row * kMaxColumns + col]; }
  const ScreenCell& At(int row, int col) const { return cells[row * kMaxColumns + col]; }
  bool operator==(const ScreenState&) const = default;
};

// Whether the mode is one of the text modes (0-3, 7); a graphics mode is
// drawn as a black frame.
constexpr bool IsTextMode(uint8_t mode) { return mode <= 3 || mode == 7; }

struct BlinkPhase {
  bool cursor_on = true;
  bool blink_on = true;
  bool operator==(const BlinkPhase&) const = default;
};

// The VGA's blinks count vertical retraces: the cursor is shown for 8 and
// hidden for 8, blinking characters for 16 and 16. A 400-line screen
// refreshes at 70 Hz, a 480-line one at 60 Hz. `microseconds`: since the
// start of the run.
BlinkPhase BlinkPhaseAt(uint64_t microseconds, int rows);
// The same at `units` of 1/`units_per_second` second since the start,
// counted exactly: a film's frame n at `fps` is (n, fps), a timer clock
// count (clocks, the timer's rate), so that no rounding of the time moves
// a retrace.
BlinkPhase BlinkPhaseAt(uint64_t units, uint64_t units_per_second, int rows);

}  // namespace render
