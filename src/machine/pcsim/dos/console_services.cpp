// The character services on the console: read a key (01h, 07h, 08h),
// write a character (02h) or a '$'-terminated string (09h), direct console
// input and output (06h), input status (0Bh).
#include "machine/pcsim/bios_data.h"
#include "machine/pcsim/dos/dos_errors.h"
#include "machine/pcsim/dos/kernel_state.h"
#include "machine/pcsim/keyboard.h"
#include "machine/pcsim/machine.h"
#include "machine/pcsim/memory.h"

namespace pcsim::dos {

namespace {

uint8_t TakeCharacter(KernelState& state, bool echo) {
  uint8_t c = 0;
  ReadConsole(state, &c, 1, echo);
  return c;
}

bool CharacterWaiting(KernelState& state) {
  if (state.pending_scan_code != 0) return true;
  Memory& memory = state.machine.memory();
  return memory.Word(bda::At(bda::kKeyHead)) != memory.Word(bda::At(bda::kKeyTail));
}

void WriteCharacter(KernelState& state, uint8_t c) {
  if (OpenFile* out = state.handles.Get(1)) WriteDevice(state, *out, &c, 1);
}

}  // namespace

void ConsoleServices(KernelState& state, ServiceRegisters& regs) {
  switch (HighByte(regs.ax)) {
    case 0x01:  // read with echo
      SetLowByte(regs.ax, TakeCharacter(state, true));
      return;
    case 0x02: {  // AL = the character written (a tab reads back as a space)
      const uint8_t c = LowByte(regs.dx);
      WriteCharacter(state, c);
      SetLowByte(regs.ax, c == '\t' ? ' ' : c);
      return;
    }
    case 0x06:
      if (LowByte(regs.dx) != 0xFF) {
        WriteCharacter(state, LowByte(regs.dx));
        SetLowByte(regs.ax, LowByte(regs.dx));
      } else if (!CharacterWaiting(state)) {
        SetLowByte(regs.ax, 0);
        regs.flags |= kZeroFlag;
      } else {
        SetLowByte(regs.ax, TakeCharacter(state, false));
        regs.flags &= static_cast<uint16_t>(~kZeroFlag);
      }
      return;
    case 0x07:
    case 0x08:  // read without echo
      SetLowByte(regs.ax, TakeCharacter(state, false));
      return;
    case 0x09: {  // the string at DS:DX up to '$'; one that runs off its buffer stops there
      Memory& memory = state.machine.memory();
      for (uint32_t i = 0; i < 0x10000; ++i) {
        const uint8_t* c = memory.Resolve(regs.ds, static_cast<uint16_t>(regs.dx + i), 1);
        if (c == nullptr || *c == '$') break;
        WriteCharacter(state, *c);
      }
      SetLowByte(regs.ax, '$');
      return;
    }
    case 0x0B: SetLowByte(regs.ax, CharacterWaiting(state) ? 0xFF : 0x00); return;
    default: return;
  }
}

}  // namespace pcsim::dos
