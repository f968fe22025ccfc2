// Erasing and renaming the file a record names, by long names (7141h,
// 7156h). They report through PendingIoResult.
#include "program/longname/layer.h"
#include "program/longname/replacements.h"
#include "program/longname/service_calls.h"
#include "program/runtime/counted_string.h"

namespace longname {

namespace {

// The new name of a rename, zero-terminated: all 255 characters of a
// CountedString fit with the zero byte.
char new_name[kServiceNameSize];

}  // namespace

// One file at most: wildcards in the name are not expanded (SI = 0).
void EraseFile(FileRecord& record) {
  PendingIoResult = 0;
  LayerRegisters.si = 0;
  const ServiceAnswer answer = RecordNameService(0x7141, record);
  if (answer.not_supported()) return hand_back::EraseFile(record);
  PendingIoResult = answer.error;
}

// The record keeps its old name after the rename: the new name can be
// longer than its name field holds.
void RenameFile(FileRecord& record, const CountedString& name) {
  CountedToZero(name, new_name);
  PendingIoResult = 0;
  const FarPointer target = machine::AddressOf(new_name, sizeof new_name);
  SetEsDi(LayerRegisters, target);
  const ServiceAnswer answer = RecordNameService(0x7156, record);
  if (answer.not_supported()) return hand_back::RenameFile(record, name);
  PendingIoResult = answer.error;
}

}  // namespace longname
