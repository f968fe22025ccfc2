// The calls of a software interrupt with a register block, and the one way
// the program's routines call a DOS service: INT 21h with the Flags cleared
// first, and the carry and AX read once into an answer.
#pragma once

#include <cstdint>

#include "machine/dos_codes.h"
#include "machine/machine.h"

// What a service call came to. `error` is the DOS code of a failure, and 0
// otherwise; "not supported" (the carry set with AX = 7100h, a long-name
// function the host does not offer) is no failure: the caller falls back.
struct ServiceAnswer {
  enum class Outcome : uint8_t { Done, NotSupported, Failed };
  Outcome outcome;
  uint16_t error;

  bool done() const { return outcome == Outcome::Done; }
  bool not_supported() const { return outcome == Outcome::NotSupported; }
  bool failed() const { return outcome == Outcome::Failed; }
};

// Software interrupt 21h / any interrupt with a register block: loads AX to
// ES, runs the interrupt, stores all ten words back. The caller clears the
// Flags first and tests the carry after; DosService does both.
void CallDos(ServiceRegisters& regs);
void CallInterrupt(uint8_t number, ServiceRegisters& regs);

// INT 21h with `regs` (CallDos), Flags set to 0 first.
ServiceAnswer DosService(ServiceRegisters& regs);

// A far address into the register pair a service reads it from.
inline void SetDsDx(ServiceRegisters& regs, FarPointer address) {
  regs.ds = address.segment;
  regs.dx = address.offset;
}
inline void SetDsSi(ServiceRegisters& regs, FarPointer address) {
  regs.ds = address.segment;
  regs.si = address.offset;
}
inline void SetEsDi(ServiceRegisters& regs, FarPointer address) {
  regs.es = address.segment;
  regs.di = address.offset;
}
