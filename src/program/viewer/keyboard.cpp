#include "program/viewer/keyboard.h"

#include "machine/bios_data_area.h"
#include "machine/machine.h"
#include "program/runtime/records.h"

// INT 16h AH=01h, check for keystroke: zero flag clear when a key is
// pending, its character code in AL; the key stays in the buffer.
int16_t PeekKey() {
  ServiceRegisters regs{};
  SetHighByte(regs.ax, 0x01);
  CallInterrupt(0x16, regs);
  if (regs.flags & kZeroFlag) return kNoKey;
  return LowByte(regs.ax);
}

// The tail takes the head's value: the buffer holds nothing. A key that the
// interrupt stores meanwhile is dropped with the others.
void DiscardKeys() {
  uint16_t head = machine::ReadFar16(bda::kSegment, bda::kKeyHead);
  machine::WriteFar16(bda::kSegment, bda::kKeyTail, head);
}
