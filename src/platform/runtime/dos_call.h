// Helpers the run-time's own routines share for their DOS calls: the call
// itself, far addresses into registers, and zero-terminated name copies.
// Internal to the run-time.
#pragma once

#include <cstdint>

#include "platform/machine.h"
#include "platform/runtime/counted_string.h"
#include "platform/runtime/shared_calls.h"

namespace runtime_detail {

// INT 21h with Flags cleared first; true when the carry is clear.
bool Dos(ServiceRegisters& regs);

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

// Copies at most `limit` characters of `text`, stopping at a zero byte, to
// `out` and terminates it; `out` holds limit + 1 bytes. Returns the count.
// (A CountedString goes through CountedToZero, shared_calls.h.)
uint16_t CopyToZero(const char* text, char* out, uint16_t limit);

// Moves a handle's file pointer (INT 21h 42h: method 0 from the start, 1
// from the current position, 2 from the end); the new position in
// `position`. Returns 0 or the DOS error code.
uint16_t SeekHandle(uint16_t handle, uint8_t method, uint32_t distance, uint32_t& position);

// The current directory of drive `drive` (0 = current, 1 = A) by function
// 47h, without drive and leading backslash; empty at the root or when the
// drive has none.
CountedString CurrentDirectoryOf(uint8_t drive);

}  // namespace runtime_detail
