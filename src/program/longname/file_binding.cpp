// Binding a name to a record file: nothing on disk is touched before the
// open, and a name too long for the record is stored cut, with 201.
#include "program/longname/file_binding.h"

#include "program/longname/layer.h"
#include "program/longname/replacements.h"

namespace longname {

namespace {

constexpr uint16_t kNameFieldSize = 80;

// The work buffer of BindFileName's name.
char bind_file_work[kServiceNameSize];

}  // namespace

uint16_t PrepareName(const void*& name, NameForm form, char (&work)[kServiceNameSize]) {
  if (form == NameForm::Counted) {
    const auto& counted = *static_cast<const CountedString*>(name);
    for (uint16_t i = 0; i < counted.length; ++i) work[i] = counted.text[i];
    work[counted.length] = 0;
    name = work;
    return static_cast<uint16_t>(counted.length + 1);
  }
  const char* text = static_cast<const char*>(name);
  uint16_t size = 1;
  while (text[size - 1] != 0) ++size;
  return size;
}

void StoreName(char (&field)[80], const char* prepared, uint16_t size) {
  if (size > kNameFieldSize) {
    field[kNameFieldSize - 1] = 0;
    PendingIoResult = kNameTooLong;
    size = kNameFieldSize - 1;
  }
  for (uint16_t i = 0; i < size; ++i) field[i] = prepared[i];
}

// Handle 0, ModeClosed, record size 0 and a cleared user area; the
// run-time's private area is left as it is.
void BindFileName(FileRecord& record, const void* name, NameForm form) {
  const uint16_t size = PrepareName(name, form, bind_file_work);
  record.handle = 0;
  record.mode = ModeClosed;
  record.record_size = 0;
  for (uint8_t& b : record.user_area) b = 0;
  StoreName(record.name, static_cast<const char*>(name), size);
}

}  // namespace longname
