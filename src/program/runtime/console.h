// The console: the run-time's text screen and keyboard, through INT 10h,
// INT 16h and text video memory.
#pragma once

#include <cstdint>

#include "program/runtime/counted_string.h"

// While on, Ctrl+Break ends the program at the console's next output or
// key read: the key word 0000h at the head of the BIOS keyboard buffer is
// taken, "^C" and a line end are written and the program ends with exit
// code 0. On at start. While off, ConsoleGetKey returns Ctrl+Break as 3.
extern bool ConsoleBreakSwitch;

// Takes over the video mode in force (7 or 0-3; otherwise sets mode 3), the
// whole screen as window, colours from the attribute at the cursor.
void ConsoleStartup();

// Sets the BIOS video mode; the window becomes the whole screen and the
// colours those found at start-up.
void ConsoleSetMode(uint8_t mode);
// Text colour (bits 0-3; blink cleared) and background (bits 4-6).
void ConsoleSetColor(uint8_t color);
void ConsoleSetBackground(uint8_t color);
// Fills the window with blanks in the current colours, cursor top-left.
void ConsoleClear();
// Writes at the cursor: 7 bell, 8 left, 10 down (scrolling in the last
// row), 13 to the left edge, every other byte drawn. Nothing is written
// while PendingIoResult is not 0.
void ConsoleWrite(char c);
void ConsoleWrite(const char* zero_terminated);
void ConsoleWrite(const CountedString& text);
void ConsoleEndLine();
// Waits for a key; an extended key gives 0, then its scan code.
uint8_t ConsoleGetKey();

// The console's window, 1-based inclusive, and colours, for inspection.
struct ConsoleWindow {
  uint8_t left;
  uint8_t top;
  uint8_t right;
  uint8_t bottom;
};
ConsoleWindow ConsoleGetWindow();
// A window that does not fit the screen is ignored; a new one puts the
// cursor in its top-left corner.
void ConsoleSetWindow(ConsoleWindow window);
uint8_t ConsoleAttribute();
