/*
 * Wraps four DOS functions, each called on a freshly zeroed register block; the two handle
 * routines return 0 or the code left in AX.
 */
#include "program/runtime/drives_and_handles.h"

#include "program/runtime/dos_call.h"

using namespace runtime_detail;

char CurrentDriveLetter() {
  ServiceRegisters regs{};
  regs.ax = 0x1900;
  DosService(regs);
  return static_cast<char>(LowByte(regs.ax) + 'A');
}

bool SelectDrive(char letter) {
  // 'c' (63h) and 'C' (43h) both give 2; '1' (31h) becomes 11h - 41h, which wraps to D0h.
  const uint8_t drive = static_cast<uint8_t>((static_cast<uint8_t>(letter) & 0xDF) - 0x41);
  ServiceRegisters regs{};
  regs.ax = 0x0E00;
  regs.dx = drive;
  DosService(regs);
  regs = ServiceRegisters{};
  regs.ax = 0x1900;
  DosService(regs);
  return LowByte(regs.ax) == drive;
}

uint16_t CloseUnlessStandard(uint16_t handle) {
  if (handle <= kLastStandardHandle) return 0;
  ServiceRegisters regs{};
  regs.ax = 0x3E00;
  regs.bx = handle;
  return DosService(regs).done() ? 0 : regs.ax;
}

uint16_t SeekHandle(uint16_t handle, SeekFrom from, uint32_t distance, uint32_t& position) {
  ServiceRegisters regs{};
  regs.ax = MakeWord(0x42, static_cast<uint8_t>(from));
  regs.bx = handle;
  // The distance travels as CX:DX and the position returns as DX:AX: 12345h goes in as CX = 1, DX
  // = 2345h.
  regs.cx = static_cast<uint16_t>(distance >> 16);
  regs.dx = static_cast<uint16_t>(distance & 0xFFFF);
  if (!DosService(regs).done()) return regs.ax;
  position = (static_cast<uint32_t>(regs.dx) << 16) | regs.ax;
  return 0;
}
