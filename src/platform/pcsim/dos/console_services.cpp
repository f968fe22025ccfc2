// The character services on the console: read a key (01h, 07h, 08h),
// write a character (02h) or a '$'-terminated string (09h), direct console
// input and output (06h), input status (0Bh).
#include "platform/pcsim/dos/dos_errors.h"
#include "platform/pcsim/dos/kernel_state.h"
#include "platform/pcsim/keyboard.h"
#include "platform/pcsim/machine.h"
#include "platform/pcsim/memory.h"

namespace pcsim::dos {

namespace {

// The next character from the keyboard, waiting for it; an extended key
// comes as 0 and then its scan code with the next call, as DOS gives it.
uint8_t TakeCharacter(KernelState& state) {
  if (state.pending_scan_code != 0) {
    const uint8_t scan = state.pending_scan_code;
    state.pending_scan_code = 0;
    return scan;
  }
  if (!state.console_line.empty()) {  // the rest of a typed line comes first
    const auto c = static_cast<uint8_t>(state.console_line.front());
    state.console_line.erase(0, 1);
    return c;
  }
  ServiceRegisters key{};  // INT 16h AH=00h: wait for a key
  state.machine.keyboard().Int16(key);
  if (LowByte(key.ax) == 0) state.pending_scan_code = HighByte(key.ax);
  return LowByte(key.ax);
}

bool CharacterWaiting(KernelState& state) {
  if (state.pending_scan_code != 0 || !state.console_line.empty()) return true;
  Memory& memory = state.machine.memory();
  return memory.Word(Linear(kBiosDataSegment, 0x1A)) != memory.Word(Linear(kBiosDataSegment, 0x1C));
}

void WriteCharacter(KernelState& state, uint8_t c) {
  if (OpenFile* out = state.handles.Get(1)) WriteDevice(state, *out, &c, 1);
}

}  // namespace

void ConsoleServices(KernelState& state, ServiceRegisters& regs) {
  switch (HighByte(regs.ax)) {
    case 0x01: {  // read with echo
      const uint8_t c = TakeCharacter(state);
      if (c != 0) WriteCharacter(state, c);
      SetLowByte(regs.ax, c);
      return;
    }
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
        SetLowByte(regs.ax, TakeCharacter(state));
        regs.flags &= static_cast<uint16_t>(~kZeroFlag);
      }
      return;
    case 0x07:
    case 0x08:  // read without echo
      SetLowByte(regs.ax, TakeCharacter(state));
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
    case 0x0B:
      SetLowByte(regs.ax, CharacterWaiting(state) ? 0xFF : 0x00);
      return;
    default:
      return;
  }
}

}  // namespace pcsim::dos
