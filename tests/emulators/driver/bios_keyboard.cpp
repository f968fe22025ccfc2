#include "bios_keyboard.h"

#include "platform/machine.h"

namespace {
constexpr uint16_t kBiosData = 0x0040;
constexpr uint16_t kHead = 0x001A;
constexpr uint16_t kTail = 0x001C;
constexpr uint16_t kBufferStart = 0x0080;
constexpr uint16_t kBufferEnd = 0x0082;
}  // namespace

bool KeyBufferEmpty() {
  return machine::ReadFar16(kBiosData, kHead) == machine::ReadFar16(kBiosData, kTail);
}

bool KeyBufferPut(uint16_t key_word) {
  const uint16_t tail = machine::ReadFar16(kBiosData, kTail);
  uint16_t next = static_cast<uint16_t>(tail + 2);
  if (next >= machine::ReadFar16(kBiosData, kBufferEnd)) {
    next = machine::ReadFar16(kBiosData, kBufferStart);
  }
  if (next == machine::ReadFar16(kBiosData, kHead)) return false;
  machine::WriteFar16(kBiosData, tail, key_word);
  machine::WriteFar16(kBiosData, kTail, next);
  return true;
}
