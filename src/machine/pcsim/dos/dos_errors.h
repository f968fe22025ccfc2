// The two ways a service answers: carry clear, or carry set with the error
// code (platform/dos_codes.h) in AX.
#pragma once

#include <cstdint>

#include "machine/dos_codes.h"
#include "machine/machine.h"

namespace pcsim::dos {

inline void Fail(ServiceRegisters& regs, uint16_t error) {
  regs.ax = error;
  regs.flags |= kCarryFlag;
}

inline void Succeed(ServiceRegisters& regs) { regs.flags &= static_cast<uint16_t>(~kCarryFlag); }

}  // namespace pcsim::dos
