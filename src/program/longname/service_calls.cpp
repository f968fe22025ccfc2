// Service calls on a name or a handle. Every one goes through the shared
// register block with Flags 0 first; the caller sets any register the
// service needs besides the function and the name.
#include "program/longname/service_calls.h"

#include "program/longname/layer.h"
#include "program/runtime/counted_string.h"

namespace longname {

char path_answer[kPathAnswerSize];

namespace {

// The name of CountedNameService, zero-terminated: room for all 255
// characters and the zero byte.
char counted_name[kServiceNameSize];

ServiceAnswer NameFieldService(uint16_t function, char (&field)[80]) {
  const FarPointer name = machine::AddressOf(field, sizeof field);
  LayerRegisters.ax = function;
  SetDsDx(LayerRegisters, name);
  return DosService(LayerRegisters);
}

}  // namespace

ServiceAnswer RecordNameService(uint16_t function, FileRecord& record) {
  return NameFieldService(function, record.name);
}

ServiceAnswer RecordNameService(uint16_t function, TextFileRecord& record) {
  return NameFieldService(function, record.name);
}

ServiceAnswer CountedNameService(uint16_t function, const CountedString& name) {
  CountedToZero(name, counted_name);
  const FarPointer text = machine::AddressOf(counted_name, sizeof counted_name);
  LayerRegisters.ax = function;
  SetDsSi(LayerRegisters, text);
  return DosService(LayerRegisters);
}

uint16_t FileInfoByHandle(FileRecord& record, uint8_t (&info)[kFileInfoAreaSize]) {
  const FarPointer area = machine::AddressOf(info, kFileInfoAreaSize);
  LayerRegisters.ax = 0x71A6;
  LayerRegisters.bx = record.handle;
  SetDsDx(LayerRegisters, area);
  return DosService(LayerRegisters).done() ? 0 : LayerRegisters.ax;
}

uint16_t FileTimeToPacked(uint8_t* file_time, uint32_t& time) {
  const FarPointer source = machine::AddressOf(file_time, 8);
  LayerRegisters.ax = 0x71A7;
  LayerRegisters.bx = 0;  // file time to DOS date and time
  SetDsSi(LayerRegisters, source);
  if (!DosService(LayerRegisters).done()) return LayerRegisters.ax;
  time = (static_cast<uint32_t>(LayerRegisters.dx) << 16) | LayerRegisters.cx;
  return 0;
}

}  // namespace longname
