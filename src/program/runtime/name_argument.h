// The name argument of the two bind operations: a CountedString or a
// zero-terminated text, as the call's NameForm says. Internal.
#pragma once

#include <cstdint>

#include "program/runtime/dos_call.h"
#include "program/runtime/operations.h"

namespace runtime_detail {

// Copies at most 79 characters of the name, stopping at a zero byte, into
// an 80-byte name field and terminates it.
inline void StoreBoundName(char (&field)[80], const void* name, NameForm form) {
  if (form == NameForm::Counted) {
    CountedToZero(*static_cast<const CountedString*>(name), field, 79);
  } else {
    CopyToZero(static_cast<const char*>(name), field, 79);
  }
}

}  // namespace runtime_detail
