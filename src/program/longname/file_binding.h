// The name steps of the two bind operations: the name argument prepared as
// a zero-terminated text, then stored in the record's 80-byte name field.
#pragma once

#include <cstdint>

#include "program/longname/service_calls.h"
#include "program/runtime/operations.h"
#include "program/runtime/records.h"

namespace longname {

// A CountedString (form Counted) is copied into `work` and zero-terminated,
// and `name` is pointed at `work`; a zero-terminated name stays where it
// is. Returns the size: the characters and the zero byte.
uint16_t PrepareName(const void*& name, NameForm form, char (&work)[kServiceNameSize]);

// Copies the prepared name into the name field: whole with its zero byte
// when it has at most 79 characters, else its first 79 and a zero byte,
// and then 201 in PendingIoResult. A name that fits leaves PendingIoResult
// as it was. The field stands at the same place in both record kinds.
void StoreName(char (&field)[80], const char* prepared, uint16_t size);

}  // namespace longname
