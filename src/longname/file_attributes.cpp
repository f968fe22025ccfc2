// Attributes and times of the file a record names: attributes and the
// setting of the time by name (7143h), so the file need not be open; the
// time read from the open handle (71A6h, then 71A7h). They report through
// ServiceError; a result passed by reference is 0 until the service gives
// one.
#include "longname/layer.h"
#include "longname/name_services.h"
#include "longname/replacements.h"

namespace longname {

namespace {

constexpr uint8_t kReadAttributes = 0;
constexpr uint8_t kWriteAttributes = 1;
constexpr uint8_t kWriteLastWriteTime = 3;

uint8_t file_info[kFileInfoAreaSize];

// ServiceError becomes the failure's code, unless the host does not offer
// the service; the caller then falls back.
bool AttributeService(uint8_t request, FileRecord& record) {
  LayerRegisters.bx = request;
  if (RecordNameService(0x7143, record)) return true;
  if (!AnsweredNotSupported()) ServiceError = LayerRegisters.ax;
  return false;
}

}  // namespace

void GetAttributes(FileRecord& record, uint16_t& attributes) {
  ServiceError = 0;
  attributes = 0;
  if (AttributeService(kReadAttributes, record)) {
    attributes = LayerRegisters.cx;
  } else if (AnsweredNotSupported()) {
    RestoreSlot(RuntimeSlot::GetAttributes);
    RedirectTable.get_attributes(record, attributes);
  }
}

void SetAttributes(FileRecord& record, uint16_t attributes) {
  ServiceError = 0;
  LayerRegisters.cx = attributes;
  if (!AttributeService(kWriteAttributes, record) && AnsweredNotSupported()) {
    RestoreSlot(RuntimeSlot::SetAttributes);
    RedirectTable.set_attributes(record, attributes);
  }
}

// By name, open or not: a relative name is taken from the current
// directory at the time of the call.
void SetFileTime(FileRecord& record, uint32_t time) {
  ServiceError = 0;
  LayerRegisters.di = static_cast<uint16_t>(time >> 16);     // date
  LayerRegisters.cx = static_cast<uint16_t>(time & 0xFFFF);  // time of day
  if (!AttributeService(kWriteLastWriteTime, record) && AnsweredNotSupported()) {
    RestoreSlot(RuntimeSlot::SetFileTime);
    RedirectTable.set_file_time(record, time);
  }
}

// The handle's last-write time. A record that is not open asks about
// whatever handle it holds (0 after binding).
void GetFileTime(FileRecord& record, uint32_t& time) {
  time = 0;
  ServiceError = FileInfoByHandle(record, file_info);
  if (ServiceError == 0) ServiceError = FileTimeToPacked(file_info + kLastWriteTimeOffset, time);
  if (ServiceError != 0 && AnsweredNotSupported()) {
    ServiceError = 0;
    RestoreSlot(RuntimeSlot::GetFileTime);
    RedirectTable.get_file_time(record, time);
  }
}

}  // namespace longname
