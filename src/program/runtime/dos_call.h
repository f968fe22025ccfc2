// Helpers the run-time's own routines share for their DOS calls (made
// through DosService, dos_service.h, with its register setters):
// zero-terminated copies and the current directory.
// Internal to the run-time; the calls the long-name layer shares are in
// drives_and_handles.h, the string conversions in counted_string.h.
#pragma once

#include <cstdint>

#include "machine/machine.h"
#include "program/runtime/counted_string.h"
#include "program/runtime/dos_service.h"

namespace runtime_detail {

// Copies at most `limit` characters of the zero-terminated `text` to `out`
// and terminates it; `out` holds limit + 1 bytes. Returns the count.
uint16_t CopyToZero(const char* text, char* out, uint16_t limit);

// The current directory of drive `drive` (0 = current, 1 = A) by function
// 47h, without drive and leading backslash; empty at the root or when the
// drive has none.
CountedString CurrentDirectoryOf(uint8_t drive);

}  // namespace runtime_detail
