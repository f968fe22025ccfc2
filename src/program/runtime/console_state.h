// The console's state, shared by its screen, output and keyboard parts.
// Internal to the run-time.
#pragma once

#include <cstdint>

#include "program/runtime/console.h"

namespace console_detail {

struct ScreenState {
  uint8_t mode;
  uint8_t columns;
  uint8_t rows;
  uint8_t page;
  uint16_t video_segment;  // B000h in mode 7, B800h otherwise
  uint16_t page_offset;    // start of the active page in video memory
  ConsoleWindow window;    // 1-based, inclusive
  uint8_t attribute;
  uint8_t startup_attribute;
};
extern ScreenState screen;

// A cursor position, 0-based as the BIOS counts.
struct Cursor {
  uint8_t row;
  uint8_t col;
};
Cursor ReadCursor();
void SetCursor(Cursor cursor);

// Scrolls the window's contents up one row; the new last row is blank in
// the current colours.
void ScrollWindowUp();

// Writes a text at the cursor without the break check and pending rule.
void WriteBytes(const char* bytes, uint16_t count);

// While ConsoleBreakSwitch is on: a Ctrl+Break key (key word 0000h) at the
// head of the BIOS keyboard buffer is taken and ends the program.
void CheckBreak();
[[noreturn]] void EndByBreak();
// Forgets a kept scan code (start-up).
void ResetKeyboard();

}  // namespace console_detail
