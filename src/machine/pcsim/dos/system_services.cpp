// Services that keep no state of files: the time of day (2Ch), the DOS
// version (30h) and the interrupt vectors (25h, 35h).
#include "machine/machine.h"
#include "machine/pcsim/clock.h"
#include "machine/pcsim/dos/kernel_state.h"
#include "machine/pcsim/machine.h"
#include "machine/pcsim/memory.h"

namespace pcsim::dos {

// 2Ch: CH hours, CL minutes, DH seconds, DL hundredths, from the BIOS tick
// count as DOS computes them; AL = 0.
void GetTime(KernelState& state, ServiceRegisters& regs) {
  const Clock::TimeOfDay now = state.machine.clock().PollTimeOfDay();
  regs.cx = MakeWord(now.hours, now.minutes);
  regs.dx = MakeWord(now.seconds, now.hundredths);
  SetLowByte(regs.ax, 0);
}

// 30h: AL major, AH minor version; BH = FFh (the OEM number of MS-DOS)
// when AL was 0, 10h (DOS in the HMA) when AL was 1; BL:CX the serial
// number, 0.
void GetVersion(KernelState& state, ServiceRegisters& regs) {
  const MachineSettings& settings = state.machine.settings();
  if (LowByte(regs.ax) == 0) SetHighByte(regs.bx, 0xFF);
  if (LowByte(regs.ax) == 1) SetHighByte(regs.bx, 0x10);
  SetLowByte(regs.bx, 0);
  regs.cx = 0;
  regs.ax = MakeWord(settings.dos_minor, settings.dos_major);
}

// 25h: interrupt vector AL := DS:DX.
void SetVector(KernelState& state, ServiceRegisters& regs) {
  Memory& memory = state.machine.memory();
  const uint32_t entry = static_cast<uint32_t>(LowByte(regs.ax)) * 4;
  memory.SetWord(entry, regs.dx);
  memory.SetWord(entry + 2, regs.ds);
}

// 35h: ES:BX := interrupt vector AL.
void GetVector(KernelState& state, ServiceRegisters& regs) {
  Memory& memory = state.machine.memory();
  const uint32_t entry = static_cast<uint32_t>(LowByte(regs.ax)) * 4;
  regs.bx = memory.Word(entry);
  regs.es = memory.Word(entry + 2);
}

}  // namespace pcsim::dos
