// The run-time's own routines on the file a record names: attributes by
// name (4300h/4301h), times by the open handle (5700h/5701h), erase (41h)
// and rename (56h). Attribute and time routines report through
// ServiceError (0 or the DOS code), erase and rename through
// PendingIoResult.
#include "program/runtime/dos_call.h"
#include "program/runtime/operations.h"

using namespace runtime_detail;

namespace {

constexpr uint16_t kNameLimit = 79;

char new_name[kNameLimit + 1];

ServiceRegisters OnRecordName(uint16_t function, FileRecord& record) {
  ServiceRegisters regs{};
  regs.ax = function;
  SetDsDx(regs, machine::AddressOf(record.name, sizeof record.name));
  return regs;
}

// Runs the call; ServiceError becomes 0 or the failure's code.
bool AttributeOrTimeService(ServiceRegisters& regs) {
  const bool ok = DosService(regs).done();
  ServiceError = ok ? 0 : regs.ax;
  return ok;
}

}  // namespace

namespace own {

void GetAttributes(FileRecord& record, uint16_t& attributes) {
  ServiceRegisters regs = OnRecordName(0x4300, record);
  attributes = AttributeOrTimeService(regs) ? regs.cx : 0;
}

void SetAttributes(FileRecord& record, uint16_t attributes) {
  ServiceRegisters regs = OnRecordName(0x4301, record);
  regs.cx = attributes;
  AttributeOrTimeService(regs);
}

// The packed time: the DOS date in the high word, the time in the low word.
void GetFileTime(FileRecord& record, uint32_t& time) {
  ServiceRegisters regs{};
  regs.ax = 0x5700;
  regs.bx = record.handle;
  time = AttributeOrTimeService(regs) ? (static_cast<uint32_t>(regs.dx) << 16) | regs.cx : 0;
}

void SetFileTime(FileRecord& record, uint32_t time) {
  ServiceRegisters regs{};
  regs.ax = 0x5701;
  regs.bx = record.handle;
  regs.cx = static_cast<uint16_t>(time & 0xFFFF);
  regs.dx = static_cast<uint16_t>(time >> 16);
  AttributeOrTimeService(regs);
}

void EraseFile(FileRecord& record) {
  ServiceRegisters regs = OnRecordName(0x4100, record);
  if (!DosService(regs).done()) PendingIoResult = regs.ax;
}

// The new name is cut to 79 characters; after a successful rename the
// record holds it, so cut.
void RenameFile(FileRecord& record, const CountedString& name) {
  const uint16_t length = CountedToZero(name, new_name, kNameLimit);
  ServiceRegisters regs = OnRecordName(0x5600, record);
  SetEsDi(regs, machine::AddressOf(new_name, sizeof new_name));
  if (!DosService(regs).done()) {
    PendingIoResult = regs.ax;
    return;
  }
  for (uint16_t i = 0; i <= length; ++i) record.name[i] = new_name[i];
}

}  // namespace own
