// The redirect table: one routine pointer per redirectable operation, all
// pointing at the run-time's own routines at start-up. The public
// operations call through their slot, so a slot the long-name layer
// repoints takes every later call.
#include "program/runtime/operations.h"

const RuntimeRoutines RuntimeOwnRoutines = {
#define RUNTIME_OPERATION(Name, member, Result, Parameters, Arguments) own::Name,
#include "program/runtime/operations.def"
#undef RUNTIME_OPERATION
};

RuntimeRoutines RuntimeTable = RuntimeOwnRoutines;

void ResetRuntimeTable() { RuntimeTable = RuntimeOwnRoutines; }

#define RUNTIME_OPERATION(Name, member, Result, Parameters, Arguments) \
  Result Name Parameters { return RuntimeTable.member Arguments; }
#include "program/runtime/operations.def"
#undef RUNTIME_OPERATION

void BindTextName(TextFileRecord& record, const CountedString& name) {
  RuntimeTable.bind_text_name(record, &name, NameForm::Counted);
}
void BindFileName(FileRecord& record, const CountedString& name) {
  RuntimeTable.bind_file_name(record, &name, NameForm::Counted);
}
