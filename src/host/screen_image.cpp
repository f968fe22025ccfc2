/*
 * Copies the simulated video state into a ScreenImage that no longer depends on the machine, and
 * classifies its cursor by height.
 */
#include "host/screen_image.h"

#include <algorithm>

#include "platform/pcsim/video.h"

namespace host {

CursorShape ShapeOf(const ScreenImage& screen) {
  if (screen.cursor_hidden || screen.cursor_start > screen.cursor_end) return CursorShape::Hidden;
  const int scan_lines = screen.cursor_end - screen.cursor_start + 1;
  return scan_lines <= 3 ? CursorShape::Underline : CursorShape::Block;
}

ScreenImage CaptureScreen(const pcsim::Video& video) {
  ScreenImage screen;
  screen.mode = video.mode();
  screen.rows = std::min<uint8_t>(video.rows_shown(), kMaxScreenRows);
  screen.cursor_row = video.cursor_row();
  screen.cursor_col = video.cursor_col();
  // Only the low five bits are the scan line: 0x26 gives 6.
  screen.cursor_start = video.cursor_start() & 0x1F;
  screen.cursor_end = video.cursor_end() & 0x1F;
  screen.cursor_hidden = video.cursor_hidden();
  for (uint8_t row = 0; row < screen.rows; ++row) {
    for (uint8_t col = 0; col < kScreenColumns; ++col) {
      screen.At(row, col) = {video.CharAt(row, col), video.AttrAt(row, col)};
    }
  }
  return screen;
}

}  // namespace host
