// The console's keyboard (INT 16h) and its break switch.
//
// The run-time installs no interrupt handler, so Ctrl+Break is seen where
// the BIOS leaves it: as the key word 0000h in the keyboard buffer. While
// the switch is on, the console looks for it at the head of the buffer at
// each output call and key read; found, it is taken, "^C" and a line end
// are written and the program ends with exit code 0, as every way out of
// this program does.
#include "program/runtime/console.h"
#include "program/runtime/console_state.h"
#include "program/runtime/records.h"

bool ConsoleBreakSwitch = true;

namespace {

// The scan code of an extended key, returned by the next ConsoleGetKey.
bool scan_code_pending = false;
uint8_t pending_scan_code = 0;

uint16_t ReadKeyWord() {
  ServiceRegisters regs{};
  regs.ax = 0x0000;  // wait for a key and take it
  CallInterrupt(0x16, regs);
  return regs.ax;
}

}  // namespace

namespace console_detail {

void ResetKeyboard() {
  scan_code_pending = false;
  pending_scan_code = 0;
}

void EndByBreak() {
  WriteBytes("^C\r\n", 4);
  ExitProgram(0);
}

void CheckBreak() {
  if (!ConsoleBreakSwitch) return;
  ServiceRegisters regs{};
  regs.ax = 0x0100;  // is a key pending? zero flag set: none
  CallInterrupt(0x16, regs);
  if ((regs.flags & kZeroFlag) != 0 || regs.ax != 0x0000) return;
  ReadKeyWord();
  EndByBreak();
}

}  // namespace console_detail

uint8_t ConsoleGetKey() {
  if (scan_code_pending) {
    scan_code_pending = false;
    return pending_scan_code;
  }
  console_detail::CheckBreak();
  const uint16_t key = ReadKeyWord();
  if (key == 0x0000) {
    if (ConsoleBreakSwitch) console_detail::EndByBreak();
    return 3;
  }
  if (LowByte(key) == 0) {
    scan_code_pending = true;
    pending_scan_code = HighByte(key);
  }
  return LowByte(key);
}
