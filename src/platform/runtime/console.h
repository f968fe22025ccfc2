// The console: the run-time's text screen and keyboard, through INT 10h,
// INT 16h and text video memory.
#pragma once

#include <cstdint>

#include "platform/runtime/counted_string.h"

// While on, Ctrl+Break ends the program at the console's next output or
// key read. On at start.
extern bool ConsoleBreakSwitch;

// Takes over the video mode in force (7 or 0-3; otherwise sets mode 3), the
// whole screen as window, colours from the attribute at the cursor.
void ConsoleStartup();

void ConsoleSetMode(uint8_t mode);
void ConsoleSetColor(uint8_t color);
void ConsoleSetBackground(uint8_t color);
void ConsoleClear();
void ConsoleWrite(char c);
void ConsoleWrite(const char* zero_terminated);
void ConsoleWrite(const CountedString& text);
void ConsoleEndLine();
uint8_t ConsoleGetKey();

// The console's window, 1-based inclusive, and colours, for inspection.
struct ConsoleWindow {
  uint8_t left;
  uint8_t top;
  uint8_t right;
  uint8_t bottom;
};
ConsoleWindow ConsoleGetWindow();
void ConsoleSetWindow(ConsoleWindow window);
uint8_t ConsoleAttribute();
