// Text output of the video BIOS: writing cells, scrolling, the teletype and
// its bell, and the cells the front end draws.
#include <algorithm>
#include <cstring>

#include "machine/machine.h"
#include "machine/pcsim/bios_data.h"
#include "machine/pcsim/machine.h"
#include "machine/pcsim/memory.h"
#include "machine/pcsim/speaker.h"
#include "machine/pcsim/video.h"

namespace pcsim {

namespace {

constexpr uint32_t kVideoMemoryCells = 0x4000;  // 32 KiB of words
// The bell: 896 Hz (timer divisor 1331) for a third of a second.
constexpr uint16_t kBellDivisor = 1331;
constexpr uint64_t kBellClocks = kTimerHz / 3;

}  // namespace

bool Video::CellAddress(uint8_t page, uint32_t cell, uint32_t& linear) const {
  const uint32_t index = PageOffset(page) / 2 + cell;
  if (index >= kVideoMemoryCells) return false;
  linear = Linear(segment(), 0) + index * 2;
  return true;
}

// AH=09h/0Ah: `count` cells from the cursor on, the cursor not moved;
// attr null keeps each cell's attribute.
void Video::WriteCells(uint8_t page, uint8_t ch, const uint8_t* attr, uint16_t count) {
  uint8_t row = 0, col = 0;
  CursorOf(page, row, col);
  const uint32_t first = static_cast<uint32_t>(row) * columns() + col;
  Memory& mem = machine_.memory();
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0;
    if (!CellAddress(page, first + i, at)) break;
    mem.SetByte(at, ch);
    if (attr != nullptr) mem.SetByte(at + 1, *attr);
  }
}

// AH=06h/07h on the active page: the window's rows move up (or down) by
// `lines`, the rows left free are blanks in `attr`; 0 lines, or more than
// the window holds, blanks the whole window.
void Video::Scroll(bool up, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                   uint8_t right) {
  if (bottom >= rows()) bottom = static_cast<uint8_t>(rows() - 1);
  if (right >= columns()) right = static_cast<uint8_t>(columns() - 1);
  if (top > bottom || left > right) return;
  const uint8_t height = static_cast<uint8_t>(bottom - top + 1);
  if (lines == 0 || lines > height) lines = height;
  // Row by row: a row's cells lie side by side in video memory; only the
  // cells past its end (a page beyond the 32 KiB) are left out.
  const uint32_t first_cell = PageOffset(active_page()) / 2 + left;
  const uint32_t width = static_cast<uint32_t>(right - left + 1);
  const auto cells_in_memory = [&](uint8_t row) {
    const uint32_t index = first_cell + static_cast<uint32_t>(row) * columns();
    return index >= kVideoMemoryCells ? 0 : std::min(width, kVideoMemoryCells - index);
  };
  uint8_t* video_memory = machine_.memory().Raw() + Linear(segment(), 0);
  const auto row_at = [&](uint8_t row) {
    return video_memory + (first_cell + static_cast<uint32_t>(row) * columns()) * 2;
  };
  for (uint8_t i = 0; i < height; ++i) {
    const uint8_t dest = up ? static_cast<uint8_t>(top + i) : static_cast<uint8_t>(bottom - i);
    const bool blank = i + lines >= height;
    const uint8_t source =
        up ? static_cast<uint8_t>(dest + lines) : static_cast<uint8_t>(dest - lines);
    const uint32_t count = cells_in_memory(dest);
    uint8_t* to = row_at(dest);
    if (blank) {
      for (uint32_t c = 0; c < count; ++c) {
        to[c * 2] = ' ';
        to[c * 2 + 1] = attr;
      }
    } else {
      std::memmove(to, row_at(source), std::min(count, cells_in_memory(source)) * 2);
    }
  }
}

// A line feed in the bottom row scrolls the page up, the new row blank in
// the attribute of the cell under the cursor.
void Video::LineFeed(uint8_t page, uint8_t& row, uint8_t col) {
  if (row + 1 < rows()) {
    ++row;
    return;
  }
  row = static_cast<uint8_t>(rows() - 1);
  uint32_t at = 0;
  const uint8_t attr = CellAddress(page, static_cast<uint32_t>(row) * columns() + col, at)
                           ? machine_.memory().Byte(at + 1)
                           : 0x07;
  Scroll(true, 1, attr, 0, 0, row, static_cast<uint8_t>(columns() - 1));
}

void Video::Teletype(uint8_t character) {
  const uint8_t page = active_page();
  uint8_t row = 0, col = 0;
  CursorOf(page, row, col);
  switch (character) {
    case 7: Bell(); return;
    case 8:
      if (col > 0) --col;
      break;
    case 10: LineFeed(page, row, col); break;
    case 13: col = 0; break;
    default: {
      uint32_t at = 0;
      if (CellAddress(page, static_cast<uint32_t>(row) * columns() + col, at)) {
        machine_.memory().SetByte(at, character);
      }
      if (++col >= columns()) {
        col = 0;
        LineFeed(page, row, col);
      }
      break;
    }
  }
  SetCursor(page, row, col);
}

// The BIOS beep: timer channel 2 as a square wave, the speaker gated on for
// a while of simulated time, then port 61h as it was.
void Video::Bell() {
  Speaker& speaker = machine_.speaker();
  speaker.PortWrite8(0x43, 0xB6);
  speaker.PortWrite8(0x42, LowByte(kBellDivisor));
  speaker.PortWrite8(0x42, HighByte(kBellDivisor));
  uint8_t before = 0;
  speaker.PortRead8(0x61, before);
  speaker.PortWrite8(0x61, static_cast<uint8_t>(before | 0x03));
  machine_.WaitClocks(kBellClocks);
  speaker.PortWrite8(0x61, before);
}

// A row holds as many cells as the mode has columns; a 40-column mode
// shows nothing right of them. Byte 0 of a cell is its character, byte 1
// its attribute; a cell not shown reads 0.
uint8_t Video::ShownCellByte(uint8_t row, uint8_t col, uint8_t byte) const {
  if (col >= columns()) return 0;
  const uint32_t start = (static_cast<uint32_t>(crtc_[0x0C]) << 8) | crtc_[0x0D];
  const uint32_t index = start + static_cast<uint32_t>(row) * columns() + col;
  if (index >= kVideoMemoryCells) return 0;
  return machine_.memory().Byte(Linear(segment(), 0) + index * 2 + byte);
}

uint8_t Video::CharAt(uint8_t row, uint8_t col) const { return ShownCellByte(row, col, 0); }

const uint8_t* Video::ShownCells(uint32_t& cells) const {
  const uint32_t start = (static_cast<uint32_t>(crtc_[0x0C]) << 8) | crtc_[0x0D];
  cells = start < kVideoMemoryCells ? kVideoMemoryCells - start : 0;
  return machine_.memory().Raw() + Linear(segment(), 0) + (cells > 0 ? start * 2 : 0);
}

uint8_t Video::AttrAt(uint8_t row, uint8_t col) const { return ShownCellByte(row, col, 1); }

}  // namespace pcsim
