// Placeholder until the kernel lands: every function fails with carry set.
#include "platform/pcsim/dos_kernel.h"

#include "platform/machine.h"
#include "platform/pcsim/machine.h"

namespace pcsim {

struct DosKernel::State {};

DosKernel::DosKernel(Machine& machine) : machine_(machine), state_(new State) {}
DosKernel::~DosKernel() = default;

void DosKernel::Int21(ServiceRegisters& regs) {
  if (HighByte(regs.ax) == 0x4C) machine_.ExitProgram(LowByte(regs.ax));
  regs.ax = 1;
  regs.flags |= kCarryFlag;
}

}  // namespace pcsim
