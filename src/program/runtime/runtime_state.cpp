// The run-time's program-wide state, its service calls, start-up and exit.
#include "program/runtime/runtime_state.h"
#include "program/runtime/dos_call.h"
#include "program/runtime/operations.h"
#include "program/runtime/records.h"

// Keeps the run-time's error words and settings and passes register sets to the machine's
// interrupts. DosService turns the carry flag of a DOS call into an outcome; a code stored in
// PendingIoResult stays until TakeIoResult fetches it.
uint16_t PendingIoResult = 0;
uint16_t ServiceError = 0;
uint8_t FileModeSetting = 2;
uint16_t PrefixSegment = 0;

void CallDos(ServiceRegisters& regs) { machine::Interrupt(0x21, regs); }

void CallInterrupt(uint8_t number, ServiceRegisters& regs) { machine::Interrupt(number, regs); }

uint16_t TakeIoResult() {
  const uint16_t code = PendingIoResult;
  PendingIoResult = 0;
  return code;
}

void RuntimeStartup(uint16_t prefix_segment) {
  PrefixSegment = prefix_segment;
  PendingIoResult = 0;
  ServiceError = 0;
  FileModeSetting = 2;
  ResetRuntimeTable();
}

void ExitProgram(uint8_t code) { machine::ExitProgram(code); }

ServiceAnswer DosService(ServiceRegisters& regs) {
  // A carry left in regs by an earlier call must not count as this call's failure.
  regs.flags = 0;
  CallDos(regs);
  if ((regs.flags & kCarryFlag) == 0) return {ServiceAnswer::Outcome::Done, 0};
  // The answer's code is 0 here, but regs.ax still holds the DOS code.
  if (regs.ax == kNotSupported) return {ServiceAnswer::Outcome::NotSupported, 0};
  return {ServiceAnswer::Outcome::Failed, regs.ax};
}

namespace runtime_detail {

// The limit leaves out the closing zero, so `out` needs limit + 1 bytes: "abc" with limit 2 stores
// "ab" and a zero, and returns 2.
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
