// The run-time's program-wide state, its service calls, start-up and exit.
#include "platform/runtime/dos_call.h"
#include "platform/runtime/operations.h"
#include "platform/runtime/records.h"

uint16_t PendingIoResult = 0;
uint16_t ServiceError = 0;
uint8_t FileModeSetting = 2;
uint16_t PrefixSegment = 0;

void CallDos(ServiceRegisters& regs) { machine::Interrupt(0x21, regs); }

void CallInterrupt(uint8_t number, ServiceRegisters& regs) { machine::Interrupt(number, regs); }

// Reading the code also clears it: with 3 pending, the first call returns 3 and the next returns
// 0.
uint16_t TakeIoResult() {
  const uint16_t code = PendingIoResult;
  PendingIoResult = 0;
  return code;
}

// Resets the table, so it has to run before the long-name layer repoints slots, as in
// ProgramStart.
void RuntimeStartup(uint16_t prefix_segment) {
  PrefixSegment = prefix_segment;
  PendingIoResult = 0;
  ServiceError = 0;
  FileModeSetting = 2;
  ResetRuntimeTable();
}

void ExitProgram(uint8_t code) { machine::ExitProgram(code); }

namespace runtime_detail {

bool Dos(ServiceRegisters& regs) {
  // Keeps a carry left in regs by an earlier call from being taken for this call's failure.
  regs.flags = 0;
  CallDos(regs);
  return (regs.flags & kCarryFlag) == 0;
}

uint16_t SeekHandle(uint16_t handle, uint8_t method, uint32_t distance, uint32_t& position) {
  ServiceRegisters regs{};
  regs.ax = MakeWord(0x42, method);
  regs.bx = handle;
  regs.cx = static_cast<uint16_t>(distance >> 16);
  regs.dx = static_cast<uint16_t>(distance & 0xFFFF);
  // On failure AX holds the error code and position keeps the caller's value.
  if (!Dos(regs)) return regs.ax;
  // The new position comes back split over DX:AX: DX = 1 and AX = 2 give 10002h.
  position = (static_cast<uint32_t>(regs.dx) << 16) | regs.ax;
  return 0;
}

uint16_t CopyToZero(const char* text, char* out, uint16_t limit) {
  uint16_t count = 0;
  while (count < limit && text[count] != 0) {
    out[count] = text[count];
    ++count;
  }
  out[count] = 0;
  return count;
}

}  // namespace runtime_detail

// Reads the length first: when the destination is the source's own area,
// the first character written covers the length byte.
uint16_t CountedToZero(const CountedString& source, char* destination, uint16_t limit) {
  const uint8_t length = source.length;
  uint16_t count = 0;
  // When the copy overlaps its source from the length byte on, each write lands on a character
  // already read, so it must run forwards.
  while (count < length && count < limit && source.text[count] != 0) {
    destination[count] = source.text[count];
    ++count;
  }
  destination[count] = 0;
  return count;
}

CountedString ZeroToCounted(const char* text, uint16_t limit) {
  CountedString result{};
  // The uint8_t length could never reach a larger limit: it would wrap from 255 to 0 and the loop
  // could run on.
  if (limit > 255) limit = 255;
  while (result.length < limit && text[result.length] != 0) {
    result.text[result.length] = text[result.length];
    ++result.length;
  }
  return result;
}
