// Attributes and times of the file a record names: attributes and the
// setting of the time by name (7143h), so the file need not be open; the
// time read from the open handle (71A6h, then 71A7h). They report through
// ServiceError; a result passed by reference is 0 until the service gives
// one.
#include "program/longname/layer.h"
#include "program/longname/replacements.h"
#include "program/longname/service_calls.h"

namespace longname {

namespace {

constexpr uint8_t kReadAttributes = 0;
constexpr uint8_t kWriteAttributes = 1;
constexpr uint8_t kWriteLastWriteTime = 3;

uint8_t file_info[kFileInfoAreaSize];

// 7143h with `request` in BL on the record's name.
ServiceAnswer AttributeService(uint8_t request, FileRecord& record) {
  LayerRegisters.bx = request;
  return RecordNameService(0x7143, record);
}

}  // namespace

void GetAttributes(FileRecord& record, uint16_t& attributes) {
  ServiceError = 0;
  attributes = 0;
  const ServiceAnswer answer = AttributeService(kReadAttributes, record);
  if (answer.not_supported()) return hand_back::GetAttributes(record, attributes);
  if (answer.done()) attributes = LayerRegisters.cx;
  ServiceError = answer.error;
}

void SetAttributes(FileRecord& record, uint16_t attributes) {
  ServiceError = 0;
  LayerRegisters.cx = attributes;
  const ServiceAnswer answer = AttributeService(kWriteAttributes, record);
  if (answer.not_supported()) return hand_back::SetAttributes(record, attributes);
  ServiceError = answer.error;
}

// By name, open or not: a relative name is taken from the current
// directory at the time of the call.
void SetFileTime(FileRecord& record, uint32_t time) {
  ServiceError = 0;
  LayerRegisters.di = static_cast<uint16_t>(time >> 16);     // date
  LayerRegisters.cx = static_cast<uint16_t>(time & 0xFFFF);  // time of day
  const ServiceAnswer answer = AttributeService(kWriteLastWriteTime, record);
  if (answer.not_supported()) return hand_back::SetFileTime(record, time);
  ServiceError = answer.error;
}

// The handle's last-write time. A record that is not open asks about
// whatever handle it holds (0 after binding). Either service's "not
// supported" (its AX, 7100h) hands the operation back.
void GetFileTime(FileRecord& record, uint32_t& time) {
  time = 0;
  ServiceError = FileInfoByHandle(record, file_info);
  if (ServiceError == 0) ServiceError = FileTimeToPacked(file_info + kLastWriteTimeOffset, time);
  if (ServiceError == kNotSupported) {
    ServiceError = 0;
    hand_back::GetFileTime(record, time);
  }
}

}  // namespace longname
