#include "program/viewer/viewer.h"

#include <cstdint>

#include "program/runtime/console.h"
#include "program/runtime/counted_string.h"
#include "program/runtime/file_io.h"
#include "program/runtime/operations.h"
#include "program/runtime/records.h"
#include "program/viewer/colors.h"
#include "program/viewer/display.h"
#include "program/viewer/keyboard.h"
#include "program/viewer/pacing.h"
#include "program/viewer/screens.h"
#include "program/viewer/speaker.h"
#include "program/viewer/speed_keywords.h"

FileRecord ViewedFile;

namespace {

// Program-wide, as the rest of the viewer's state: command-line parameter
// 1, and the byte most recently read.
CountedString file_name;
uint8_t current_byte;

constexpr uint16_t kArchiveOnly = 0x20;
constexpr uint16_t kByteRecord = 1;
constexpr uint8_t kLineFeed = 10;
constexpr int16_t kEscape = 27;
constexpr int16_t kClickDelayLoopCount = 100;
constexpr int16_t kClickFlipPairs = 200;

// Every comparison takes a fresh copy of parameter 2; at most one matches.
void ReadSpeedKeyword() {
  for (const SpeedKeyword& keyword : kSpeedKeywords) {
    if (ArgString(2).Equals(keyword.text)) SpeedSetting = keyword.speed;
  }
}

// Archive only first, since the open asks for read and write access; a
// failed attribute change shows only if the open then fails. The message
// stands on row 2 of the screen cleared in the start-up mode. False when
// the file could not be opened.
bool OpenViewedFile() {
  BindFileName(ViewedFile, file_name);
  SetAttributes(ViewedFile, kArchiveOnly);
  OpenFile(ViewedFile, kByteRecord);
  if (TakeIoResult() != 0) {
    ConsoleEndLine();
    ConsoleSetColor(kLightRed);
    ConsoleWrite("Error accessing specified file!");
    ConsoleEndLine();
    ConsoleSetColor(kGrey);
    return false;
  }
  return true;
}

// The keys are dropped before the start pause, not after it, so a key
// pressed during the pause acts in the first pass.
void PrepareTypingScreen() {
  ConsoleSetMode(3);
  ConsoleSetColor(kLightGreen);
  ConsoleSetBackground(kBlack);
  ConsoleClear();
  if (DetectVga()) SetThirtyRows();
  DiscardKeys();
  SetCursorShape(kCursorHidden);
  PauseSeconds(kStartPauseSeconds);
  SetCursorShape(kCursorBlock);
}

// Each check peeks anew, so all four see the same key unless a new one
// arrives between them. Then every pending key goes, acted on or not.
void CheckKeys() {
  if (PeekKey() == '1') SpeedSetting = SpeedSlow;
  if (PeekKey() == '2') SpeedSetting = SpeedMiddle;
  if (PeekKey() == '3') SpeedSetting = SpeedFast;
  if (PeekKey() == kEscape) ShowFarewell();
  DiscardKeys();
}

// Every byte is heard (a line feed's beep, then its click) before it is
// drawn. A failed read is not looked at: its code stays pending and the
// console writes nothing while it does.
void TypeOneByte() {
  ReadRecord(ViewedFile, &current_byte);
  if (current_byte == kLineFeed) LineFeedBeep();
  ClickBurst(kClickDelayLoopCount, kClickFlipPairs);
  SpeedPause();
  ToneOff();
  ConsoleWrite(static_cast<char>(current_byte));
}

}  // namespace

void ViewerMain() {
  ConsoleBreakSwitch = false;
  SpeedSetting = SpeedMiddle;
  file_name = ArgString(1);
  if (file_name.length == 0) ShowHelp();
  ReadSpeedKeyword();

  ConsoleSetColor(kGrey);
  ConsoleSetBackground(kBlack);
  ConsoleClear();
  if (!OpenViewedFile()) return;

  PrepareTypingScreen();
  while (!AtEndOfFile(ViewedFile)) {
    ConsoleSetColor(kLightGreen);
    CheckKeys();
    TypeOneByte();
  }
  ShowFarewell();
}
