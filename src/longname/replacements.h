// The layer's replacements of the eighteen redirectable operations, by
// slot. Each is entered with the run-time operation's own arguments and
// leaves as that operation does; one whose service answers "not supported"
// restores its slot and hands the same call to the run-time's routine.
#pragma once

#include <cstdint>

#include "platform/runtime/counted_string.h"
#include "platform/runtime/operations.h"
#include "platform/runtime/records.h"

namespace longname {

void MakeDir(const CountedString& name);                                             // 0
void RemoveDir(const CountedString& name);                                           // 1
void ChangeDir(const CountedString& name);                                           // 2
void GetCurrentDir(uint8_t drive, CountedString& result, uint16_t capacity);         // 3
void OpenFile(FileRecord& record, uint16_t record_size);                             // 4
void CreateFile(FileRecord& record, uint16_t record_size);                           // 5
void EraseFile(FileRecord& record);                                                  // 6
void RenameFile(FileRecord& record, const CountedString& new_name);                  // 7
void BindTextName(TextFileRecord& record, const void* name, NameForm form);          // 8
void BindFileName(FileRecord& record, const void* name, NameForm form);              // 9
void CloseFile(FileRecord& record);                                                  // 10
uint16_t ArgCount();                                                                 // 11
CountedString ArgString(uint16_t index);                                             // 12
void GetAttributes(FileRecord& record, uint16_t& attributes);                        // 13
void SetAttributes(FileRecord& record, uint16_t attributes);                         // 14
void GetFileTime(FileRecord& record, uint32_t& time);                                // 15
void SetFileTime(FileRecord& record, uint32_t time);                                 // 16
CountedString SearchPath(const CountedString& name, const CountedString& dir_list);  // 17

}  // namespace longname
