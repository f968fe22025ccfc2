// The program's machine interface on the simulated PC: every call goes to
// the machine made current with SetCurrentMachine.
#include <cstdio>
#include <cstdlib>

#include "machine/machine.h"
#include "machine/pcsim/machine.h"

namespace machine {

namespace {

// Looked up afresh on each call, so a change of current machine takes effect at the next one.
// Without a machine there is no answer to give, so the process stops here instead of dereferencing
// null.
pcsim::Machine& Current() {
  pcsim::Machine* m = pcsim::CurrentMachine();
  if (m == nullptr) {
    std::fputs("tickwave: a machine call was made with no simulated PC running\n", stderr);
    std::abort();
  }
  return *m;
}

}  // namespace

// A service that ends the program throws ProgramEnded out through this call.
void Interrupt(uint8_t number, ServiceRegisters& regs) { Current().Interrupt(number, regs); }
uint8_t InPort8(uint16_t port) { return Current().InPort8(port); }
uint16_t InPort16(uint16_t port) { return Current().InPort16(port); }
void OutPort8(uint16_t port, uint8_t value) { Current().OutPort8(port, value); }
void OutPort16(uint16_t port, uint16_t value) { Current().OutPort16(port, value); }
uint8_t ReadFar8(uint16_t segment, uint16_t offset) { return Current().ReadFar8(segment, offset); }
uint16_t ReadFar16(uint16_t segment, uint16_t offset) {
  return Current().ReadFar16(segment, offset);
}
void WriteFar8(uint16_t segment, uint16_t offset, uint8_t value) {
  Current().WriteFar8(segment, offset, value);
}
void WriteFar16(uint16_t segment, uint16_t offset, uint16_t value) {
  Current().WriteFar16(segment, offset, value);
}
void InterruptsOff() { Current().InterruptsOff(); }
// Ticks and keys held back meanwhile are let in before this returns.
void InterruptsOn() { Current().InterruptsOn(); }
void SpendDelayLoop(int16_t count) { Current().SpendDelayLoop(count); }
FarPointer AddressOf(void* buffer, uint16_t size) { return Current().AddressOf(buffer, size); }
// Leaves by throwing ProgramEnded, which RunProgram turns into the exit code; a program frame that
// swallowed the exception would keep the run going.
void ExitProgram(uint8_t code) { Current().ExitProgram(code); }

}  // namespace machine
