// The console's screen: the video mode it takes over or sets, its window
// and its colours. Video services are INT 10h; the geometry comes from the
// BIOS (function 0Fh) and its data area (rows at 0040:0084, page size at
// 0040:004C).
#include "machine/bios_data_area.h"
#include "machine/machine.h"
#include "program/runtime/console.h"
#include "program/runtime/console_state.h"
#include "program/runtime/records.h"

namespace console_detail {

ScreenState screen{};

namespace {

ServiceRegisters Video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  ServiceRegisters regs{};
  regs.ax = ax;
  regs.bx = bx;
  regs.cx = cx;
  regs.dx = dx;
  CallInterrupt(0x10, regs);
  return regs;
}

bool IsTextMode(uint8_t mode) { return mode <= 3 || mode == 7; }

// Reads the mode, columns, rows and page from the BIOS; the window becomes
// the whole screen.
void ReadGeometry() {
  const ServiceRegisters state = Video(0x0F00);  // get video mode
  screen.mode = LowByte(state.ax) & 0x7F;
  screen.columns = HighByte(state.ax);
  if (screen.columns == 0) screen.columns = 80;
  screen.page = HighByte(state.bx);
  const uint8_t rows_minus_one = machine::ReadFar8(bda::kSegment, bda::kRowsMinusOne);
  screen.rows = rows_minus_one == 0 ? 25 : static_cast<uint8_t>(rows_minus_one + 1);
  screen.video_segment = screen.mode == 7 ? 0xB000 : 0xB800;
  const uint16_t page_size = machine::ReadFar16(bda::kSegment, bda::kPageSize);
  screen.page_offset = static_cast<uint16_t>(page_size * screen.page);
  screen.window = ConsoleWindow{1, 1, screen.columns, screen.rows};
}

}  // namespace

Cursor ReadCursor() {
  const ServiceRegisters regs = Video(0x0300, MakeWord(screen.page, 0));
  return Cursor{HighByte(regs.dx), LowByte(regs.dx)};
}

void SetCursor(Cursor cursor) {
  Video(0x0200, MakeWord(screen.page, 0), 0, MakeWord(cursor.row, cursor.col));
}

void ScrollWindowUp() {
  const ConsoleWindow& w = screen.window;
  Video(0x0601, MakeWord(screen.attribute, 0),
        MakeWord(static_cast<uint8_t>(w.top - 1), static_cast<uint8_t>(w.left - 1)),
        MakeWord(static_cast<uint8_t>(w.bottom - 1), static_cast<uint8_t>(w.right - 1)));
}

}  // namespace console_detail

using console_detail::screen;

void ConsoleStartup() {
  ConsoleBreakSwitch = true;
  console_detail::ResetKeyboard();
  const ServiceRegisters state = console_detail::Video(0x0F00);
  if (!console_detail::IsTextMode(LowByte(state.ax) & 0x7F)) console_detail::Video(0x0003);
  console_detail::ReadGeometry();
  // The colours are those of the character at the cursor, without blink.
  const ServiceRegisters at_cursor = console_detail::Video(0x0800, MakeWord(screen.page, 0));
  screen.startup_attribute = HighByte(at_cursor.ax) & 0x7F;
  screen.attribute = screen.startup_attribute;
}

void ConsoleSetMode(uint8_t mode) {
  console_detail::Video(MakeWord(0x00, mode));
  console_detail::ReadGeometry();
  screen.attribute = screen.startup_attribute;
}

void ConsoleSetColor(uint8_t color) {
  screen.attribute = static_cast<uint8_t>((screen.attribute & 0x70) | (color & 0x0F));
}

void ConsoleSetBackground(uint8_t color) {
  screen.attribute = static_cast<uint8_t>((screen.attribute & 0x8F) | ((color & 0x07) << 4));
}

void ConsoleClear() {
  const ConsoleWindow& w = screen.window;
  console_detail::Video(
      0x0600, MakeWord(screen.attribute, 0),
      MakeWord(static_cast<uint8_t>(w.top - 1), static_cast<uint8_t>(w.left - 1)),
      MakeWord(static_cast<uint8_t>(w.bottom - 1), static_cast<uint8_t>(w.right - 1)));
  console_detail::SetCursor({static_cast<uint8_t>(w.top - 1), static_cast<uint8_t>(w.left - 1)});
}

ConsoleWindow ConsoleGetWindow() { return screen.window; }

// A window that does not fit the screen is ignored; a new one puts the
// cursor in its top-left corner.
void ConsoleSetWindow(ConsoleWindow window) {
  if (window.left < 1 || window.top < 1 || window.left > window.right ||
      window.top > window.bottom || window.right > screen.columns || window.bottom > screen.rows) {
    return;
  }
  screen.window = window;
  console_detail::SetCursor(
      {static_cast<uint8_t>(window.top - 1), static_cast<uint8_t>(window.left - 1)});
}

uint8_t ConsoleAttribute() { return screen.attribute; }
