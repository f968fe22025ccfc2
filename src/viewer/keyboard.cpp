#include "viewer/keyboard.h"

#include "platform/machine.h"
#include "platform/runtime/records.h"

namespace {

// BIOS data area: the keyboard buffer's head (next key to read) and tail
// (where the next key goes); equal when the buffer is empty.
constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kKeyBufferHead = 0x001A;
constexpr uint16_t kKeyBufferTail = 0x001C;

}  // namespace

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
  uint16_t head = machine::ReadFar16(kBiosDataSegment, kKeyBufferHead);
  machine::WriteFar16(kBiosDataSegment, kKeyBufferTail, head);
}
