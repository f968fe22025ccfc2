// The redirect table: one routine pointer per redirectable operation, all
// pointing at the run-time's own routines at start-up. The public
// operations call through their slot, so a slot the long-name layer
// repoints takes every later call.
#include "platform/runtime/operations.h"

// Entries are matched to the members of RuntimeRoutines by position, so they must follow its
// order. Neighbours such as MakeDir, RemoveDir and ChangeDir, or OpenFile and CreateFile, have the
// same signature: swapping them would still compile and send calls to the wrong routine.
const RuntimeRoutines RuntimeOwnRoutines = {
    own::MakeDir,     own::RemoveDir,   own::ChangeDir,  own::GetCurrentDir, own::OpenFile,
    own::CreateFile,  own::EraseFile,   own::RenameFile, own::BindTextName,  own::BindFileName,
    own::CloseFile,   own::ArgCount,    own::ArgString,  own::GetAttributes, own::SetAttributes,
    own::GetFileTime, own::SetFileTime, own::SearchPath,
};

// A writable copy, so repointing a slot leaves RuntimeOwnRoutines intact as the source for a
// reset.
RuntimeRoutines RuntimeTable = RuntimeOwnRoutines;

// Assigns the whole struct, so replacements installed earlier are dropped from all slots at once.
void ResetRuntimeTable() { RuntimeTable = RuntimeOwnRoutines; }

// The slot is read at the moment of the call, so a replacement that calls this function while
// installed would re-enter itself; the run-time's routine is reached through own or
// RuntimeOwnRoutines.
void MakeDir(const CountedString& name) { RuntimeTable.make_dir(name); }
void RemoveDir(const CountedString& name) { RuntimeTable.remove_dir(name); }
void ChangeDir(const CountedString& name) { RuntimeTable.change_dir(name); }
void GetCurrentDir(uint8_t drive, CountedString& result, uint16_t capacity) {
  RuntimeTable.get_current_dir(drive, result, capacity);
}
void OpenFile(FileRecord& record, uint16_t record_size) {
  RuntimeTable.open_file(record, record_size);
}
void CreateFile(FileRecord& record, uint16_t record_size) {
  RuntimeTable.create_file(record, record_size);
}
void EraseFile(FileRecord& record) { RuntimeTable.erase_file(record); }
void RenameFile(FileRecord& record, const CountedString& new_name) {
  RuntimeTable.rename_file(record, new_name);
}
void BindTextName(TextFileRecord& record, const void* name, NameForm form) {
  RuntimeTable.bind_text_name(record, name, form);
}
// Shares the slot of the three-argument form. The slot takes an untyped pointer, so
// NameForm::Counted is what tells the routine that it points at a length byte.
void BindTextName(TextFileRecord& record, const CountedString& name) {
  RuntimeTable.bind_text_name(record, &name, NameForm::Counted);
}
void BindFileName(FileRecord& record, const void* name, NameForm form) {
  RuntimeTable.bind_file_name(record, name, form);
}
// Passes the address of the caller's string, not a copy.
void BindFileName(FileRecord& record, const CountedString& name) {
  RuntimeTable.bind_file_name(record, &name, NameForm::Counted);
}
void CloseFile(FileRecord& record) { RuntimeTable.close_file(record); }
uint16_t ArgCount() { return RuntimeTable.arg_count(); }
CountedString ArgString(uint16_t index) { return RuntimeTable.arg_string(index); }
void GetAttributes(FileRecord& record, uint16_t& attributes) {
  RuntimeTable.get_attributes(record, attributes);
}
void SetAttributes(FileRecord& record, uint16_t attributes) {
  RuntimeTable.set_attributes(record, attributes);
}
void GetFileTime(FileRecord& record, uint32_t& time) { RuntimeTable.get_file_time(record, time); }
void SetFileTime(FileRecord& record, uint32_t time) { RuntimeTable.set_file_time(record, time); }
CountedString SearchPath(const CountedString& name, const CountedString& dir_list) {
  return RuntimeTable.search_path(name, dir_list);
}
