#include "frontend/common/screen_image.h"

#include <algorithm>
#include <cstring>

#include "machine/pcsim/video.h"

namespace host {

CursorShape ShapeOf(const ScreenImage& screen) {
  if (screen.cursor_hidden || screen.cursor_start > screen.cursor_end) return CursorShape::Hidden;
  const int scan_lines = screen.cursor_end - screen.cursor_start + 1;
  return scan_lines <= 3 ? CursorShape::Underline : CursorShape::Block;
}

bool ScreenStillShows(const pcsim::Video& video, const ScreenImage& captured) {
  uint32_t available = 0;
  const uint8_t* cells = video.ShownCells(available);
  const uint8_t rows = std::min<uint8_t>(video.rows_shown(), kMaxScreenRows);
  // A mode of other than 80 columns, or a page cut short by the end of
  // video memory, is read cell by cell: the picture itself is compared.
  if (video.columns() != kScreenColumns || available / kScreenColumns < rows) {
    return CaptureScreen(video) == captured;
  }
  return captured.mode == video.mode() && captured.rows == rows &&
         captured.cursor_row == video.cursor_row() && captured.cursor_col == video.cursor_col() &&
         captured.cursor_start == (video.cursor_start() & 0x1F) &&
         captured.cursor_end == (video.cursor_end() & 0x1F) &&
         captured.cursor_hidden == video.cursor_hidden() &&
         captured.cursor_type == video.cursor_type() &&
         std::memcmp(captured.cells.data(), cells, size_t{rows} * kScreenColumns * 2) == 0;
}

ScreenImage CaptureScreen(const pcsim::Video& video) {
  // Copied whole from a blank picture: one pass over its bytes, where its
  // constructor would set each of its thousands of cells.
  static const ScreenImage kBlank{};
  ScreenImage screen = kBlank;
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
  static_assert(sizeof(ScreenCell) == 2);  // a character and its attribute, as in video memory
  uint32_t row = 0;
  if (columns == kScreenColumns) {
    const uint32_t whole_rows = std::min<uint32_t>(screen.rows, available / kScreenColumns);
    std::memcpy(screen.cells.data(), cells, size_t{whole_rows} * kScreenColumns * 2);
    row = whole_rows;
  }
  for (; row < screen.rows; ++row) {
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
