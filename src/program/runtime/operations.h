// The eighteen redirectable operations of the run-time.
//
// Each is reached through one slot of RuntimeTable, a table of routine
// pointers that starts out pointing at the run-time's own routines (in
// namespace own). The long-name layer repoints slots at its replacements
// and points one back when the host does not support its service.
#pragma once

#include <cstdint>

#include "program/runtime/counted_string.h"
#include "program/runtime/records.h"

// The form of a bind call's name argument.
enum class NameForm : uint8_t { Counted = 0, ZeroTerminated = 1 };

// One slot per operation, numbered in the order of operations.def.
enum class RuntimeSlot : uint8_t {
#define RUNTIME_OPERATION(Name, member, Result, Parameters, Arguments) Name,
#include "program/runtime/operations.def"
#undef RUNTIME_OPERATION
};
constexpr uint8_t kRuntimeSlotCount = 0
#define RUNTIME_OPERATION(Name, member, Result, Parameters, Arguments) +1
#include "program/runtime/operations.def"
#undef RUNTIME_OPERATION
    ;
static_assert(kRuntimeSlotCount == 18, "the run-time has eighteen redirectable operations");

// One routine pointer per slot, named as the operation's member.
struct RuntimeRoutines {
#define RUNTIME_OPERATION(Name, member, Result, Parameters, Arguments) Result(*member) Parameters;
#include "program/runtime/operations.def"
#undef RUNTIME_OPERATION
};

// The slots in force, and the run-time's own routines they start with.
extern RuntimeRoutines RuntimeTable;
extern const RuntimeRoutines RuntimeOwnRoutines;

// Points every slot back at the run-time's own routine (start-up).
void ResetRuntimeTable();

// The operations as callers use them: each goes through its slot. The two
// bind operations also take a CountedString alone (the counted name form).
#define RUNTIME_OPERATION(Name, member, Result, Parameters, Arguments) Result Name Parameters;
#include "program/runtime/operations.def"
#undef RUNTIME_OPERATION
void BindTextName(TextFileRecord& record, const CountedString& name);
void BindFileName(FileRecord& record, const CountedString& name);

// The run-time's own implementations.
namespace own {
#define RUNTIME_OPERATION(Name, member, Result, Parameters, Arguments) Result Name Parameters;
#include "program/runtime/operations.def"
#undef RUNTIME_OPERATION
}  // namespace own
