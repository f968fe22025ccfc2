// The layer's replacements of the eighteen redirectable operations, by
// slot. Each is entered with the run-time operation's own arguments and
// leaves as that operation does; one whose service answers "not supported"
// restores its slot and hands the same call to the run-time's routine.
#pragma once

#include <cstdint>

#include "program/runtime/counted_string.h"
#include "program/runtime/operations.h"
#include "program/runtime/records.h"

namespace longname {

// One per operation of platform/runtime/operations.def, with its arguments.
#define RUNTIME_OPERATION(Name, member, Result, Parameters, Arguments) Result Name Parameters;
#include "program/runtime/operations.def"
#undef RUNTIME_OPERATION

}  // namespace longname
