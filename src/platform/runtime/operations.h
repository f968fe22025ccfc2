// The eighteen redirectable operations of the run-time.
//
// Each is reached through one slot of RuntimeTable, a table of routine
// pointers that starts out pointing at the run-time's own routines (in
// namespace own). The long-name layer repoints slots at its replacements
// and points one back when the host does not support its service.
#pragma once

#include <cstdint>

#include "platform/runtime/counted_string.h"
#include "platform/runtime/records.h"

// The form of a bind call's name argument.
enum class NameForm : uint8_t { Counted = 0, ZeroTerminated = 1 };

enum class RuntimeSlot : uint8_t {
  MakeDir = 0,
  RemoveDir = 1,
  ChangeDir = 2,
  GetCurrentDir = 3,
  OpenFile = 4,
  CreateFile = 5,
  EraseFile = 6,
  RenameFile = 7,
  BindTextName = 8,
  BindFileName = 9,
  CloseFile = 10,
  ArgCount = 11,
  ArgString = 12,
  GetAttributes = 13,
  SetAttributes = 14,
  GetFileTime = 15,
  SetFileTime = 16,
  SearchPath = 17,
};
constexpr uint8_t kRuntimeSlotCount = 18;

struct RuntimeRoutines {
  void (*make_dir)(const CountedString& name);
  void (*remove_dir)(const CountedString& name);
  void (*change_dir)(const CountedString& name);
  void (*get_current_dir)(uint8_t drive, CountedString& result, uint16_t capacity);
  void (*open_file)(FileRecord& record, uint16_t record_size);
  void (*create_file)(FileRecord& record, uint16_t record_size);
  void (*erase_file)(FileRecord& record);
  void (*rename_file)(FileRecord& record, const CountedString& new_name);
  void (*bind_text_name)(TextFileRecord& record, const void* name, NameForm form);
  void (*bind_file_name)(FileRecord& record, const void* name, NameForm form);
  void (*close_file)(FileRecord& record);
  uint16_t (*arg_count)();
  CountedString (*arg_string)(uint16_t index);
  void (*get_attributes)(FileRecord& record, uint16_t& attributes);
  void (*set_attributes)(FileRecord& record, uint16_t attributes);
  void (*get_file_time)(FileRecord& record, uint32_t& time);
  void (*set_file_time)(FileRecord& record, uint32_t time);
  CountedString (*search_path)(const CountedString& name, const CountedString& dir_list);
};

// The slots in force, and the run-time's own routines they start with.
extern RuntimeRoutines RuntimeTable;
extern const RuntimeRoutines RuntimeOwnRoutines;

// Points every slot back at the run-time's own routine (start-up).
void ResetRuntimeTable();

// The operations as callers use them: each goes through its slot.
void MakeDir(const CountedString& name);
void RemoveDir(const CountedString& name);
void ChangeDir(const CountedString& name);
void GetCurrentDir(uint8_t drive, CountedString& result, uint16_t capacity);
void OpenFile(FileRecord& record, uint16_t record_size);
void CreateFile(FileRecord& record, uint16_t record_size);
void EraseFile(FileRecord& record);
void RenameFile(FileRecord& record, const CountedString& new_name);
void BindTextName(TextFileRecord& record, const void* name, NameForm form);
void BindTextName(TextFileRecord& record, const CountedString& name);
void BindFileName(FileRecord& record, const void* name, NameForm form);
void BindFileName(FileRecord& record, const CountedString& name);
void CloseFile(FileRecord& record);
uint16_t ArgCount();
CountedString ArgString(uint16_t index);
void GetAttributes(FileRecord& record, uint16_t& attributes);
void SetAttributes(FileRecord& record, uint16_t attributes);
void GetFileTime(FileRecord& record, uint32_t& time);
void SetFileTime(FileRecord& record, uint32_t time);
CountedString SearchPath(const CountedString& name, const CountedString& dir_list);

// The run-time's own implementations.
namespace own {
void MakeDir(const CountedString& name);
void RemoveDir(const CountedString& name);
void ChangeDir(const CountedString& name);
void GetCurrentDir(uint8_t drive, CountedString& result, uint16_t capacity);
void OpenFile(FileRecord& record, uint16_t record_size);
void CreateFile(FileRecord& record, uint16_t record_size);
void EraseFile(FileRecord& record);
void RenameFile(FileRecord& record, const CountedString& new_name);
void BindTextName(TextFileRecord& record, const void* name, NameForm form);
void BindFileName(FileRecord& record, const void* name, NameForm form);
void CloseFile(FileRecord& record);
uint16_t ArgCount();
CountedString ArgString(uint16_t index);
void GetAttributes(FileRecord& record, uint16_t& attributes);
void SetAttributes(FileRecord& record, uint16_t attributes);
void GetFileTime(FileRecord& record, uint32_t& time);
void SetFileTime(FileRecord& record, uint32_t time);
CountedString SearchPath(const CountedString& name, const CountedString& dir_list);
}  // namespace own
