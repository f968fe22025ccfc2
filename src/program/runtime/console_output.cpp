// The console's output: each byte drawn into text video memory at the
// cursor, or acted on as the control characters 7, 8, 10 and 13; the BIOS
// cursor is set when a call returns, so the output is on the screen then.
#include "machine/machine.h"
#include "program/runtime/console.h"
#include "program/runtime/console_state.h"
#include "program/runtime/records.h"

namespace console_detail {

namespace {

// One row down; in the window's last row its contents scroll instead.
void LineFeed(Cursor& cursor) {
  if (cursor.row + 1 >= screen.window.bottom) {
    ScrollWindowUp();
  } else {
    ++cursor.row;
  }
}

void SoundBell() {
  ServiceRegisters regs{};
  regs.ax = 0x0E07;  // teletype output of 7: the BIOS sounds the bell
  regs.bx = MakeWord(screen.page, 0);
  CallInterrupt(0x10, regs);
}

void DrawGlyph(Cursor cursor, uint8_t character) {
  const uint16_t cell = static_cast<uint16_t>(cursor.row * screen.columns + cursor.col);
  machine::WriteFar16(screen.video_segment, static_cast<uint16_t>(screen.page_offset + cell * 2),
                      MakeWord(screen.attribute, character));
}

void PutByte(Cursor& cursor, uint8_t byte) {
  const uint8_t left = static_cast<uint8_t>(screen.window.left - 1);
  const uint8_t right = static_cast<uint8_t>(screen.window.right - 1);
  switch (byte) {
    case 7: SoundBell(); return;
    case 8:
      if (cursor.col > left) --cursor.col;
      return;
    case 10: LineFeed(cursor); return;
    case 13: cursor.col = left; return;
    default:
      DrawGlyph(cursor, byte);
      if (cursor.col >= right) {
        cursor.col = left;
        LineFeed(cursor);
      } else {
        ++cursor.col;
      }
      return;
  }
}

}  // namespace

void WriteBytes(const char* bytes, uint16_t count) {
  Cursor cursor = ReadCursor();
  for (uint16_t i = 0; i < count; ++i) PutByte(cursor, static_cast<uint8_t>(bytes[i]));
  SetCursor(cursor);
}

}  // namespace console_detail

namespace {

// Output waits while a file or directory error is pending.
bool MayWrite() {
  if (PendingIoResult != 0) return false;
  console_detail::CheckBreak();
  return true;
}

}  // namespace

void ConsoleWrite(char c) {
  if (!MayWrite()) return;
  console_detail::WriteBytes(&c, 1);
}

void ConsoleWrite(const char* zero_terminated) {
  if (!MayWrite()) return;
  uint16_t count = 0;
  while (zero_terminated[count] != 0) ++count;
  console_detail::WriteBytes(zero_terminated, count);
}

void ConsoleWrite(const CountedString& text) {
  if (!MayWrite()) return;
  console_detail::WriteBytes(text.text, text.length);
}

void ConsoleEndLine() {
  if (!MayWrite()) return;
  console_detail::WriteBytes("\r\n", 2);
}
