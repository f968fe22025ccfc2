/*
 * Works on the BIOS keyboard ring directly in memory, without calling an interrupt.
 */
#include "bios_keyboard.h"

#include "machine/bios_data_area.h"
#include "machine/machine.h"

bool KeyBufferEmpty() {
  return machine::ReadFar16(bda::kSegment, bda::kKeyHead) ==
         machine::ReadFar16(bda::kSegment, bda::kKeyTail);
}

bool KeyBufferPut(uint16_t key_word) {
  const uint16_t tail = machine::ReadFar16(bda::kSegment, bda::kKeyTail);
  uint16_t next = static_cast<uint16_t>(tail + 2);
  if (next >= machine::ReadFar16(bda::kSegment, bda::kKeyBufferStop)) {
    next = machine::ReadFar16(bda::kSegment, bda::kKeyBufferStart);
  }
  // A tail that caught up with the head would read as empty, so one slot stays unused: 16 words
  // hold 15 keys.
  if (next == machine::ReadFar16(bda::kSegment, bda::kKeyHead)) return false;
  machine::WriteFar16(bda::kSegment, tail, key_word);
  machine::WriteFar16(bda::kSegment, bda::kKeyTail, next);
  return true;
}
