#include "frontend/common/screen_image.h"

#include <algorithm>

#include "machine/pcsim/video.h"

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
  screen.cursor_start = video.cursor_start() & 0x1F;
  screen.cursor_end = video.cursor_end() & 0x1F;
  screen.cursor_hidden = video.cursor_hidden();
  screen.cursor_type = video.cursor_type();
  // The text page read in one pass, as Video::CharAt and AttrAt show it:
  // a cell right of the mode's columns or past video memory is 0.
  uint32_t available = 0;
  const uint8_t* cells = video.ShownCells(available);
  const uint32_t columns = video.columns();
  for (uint32_t row = 0; row < screen.rows; ++row) {
    ScreenCell* out = &screen.cells[row * kScreenColumns];
    for (uint32_t col = 0; col < kScreenColumns; ++col) {
      const uint32_t index = row * columns + col;
      if (col < columns && index < available) {
        out[col] = {cells[index * 2], cells[index * 2 + 1]};
      } else {
        out[col] = {0, 0};
      }
    }
  }
  return screen;
}

}  // namespace host
