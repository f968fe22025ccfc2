// The run-time's own binding, opening, creating and closing of record
// files, on the plain DOS services 3Dh, 3Ch and 3Eh. The standard handles
// are never closed.
#include <cstddef>

#include "program/runtime/dos_call.h"
#include "program/runtime/drives_and_handles.h"
#include "program/runtime/file_io.h"
#include "program/runtime/name_argument.h"
#include "program/runtime/operations.h"

using namespace runtime_detail;

namespace {

enum class OpenKind : uint8_t { Existing, New };

// A record in ModeInOut is closed first; one in another mode but
// ModeClosed was never bound (102). An empty name takes the standard
// input (open) or output (create) without a service call.
void OpenRecord(FileRecord& record, uint16_t record_size, OpenKind kind) {
  if (record.mode == ModeInOut) {
    own::CloseFile(record);
  } else if (record.mode != ModeClosed) {
    PendingIoResult = kFileNotBound;
    return;
  }
  uint16_t handle = kind == OpenKind::Existing ? 0 : 1;
  if (record.name[0] != 0) {
    ServiceRegisters regs{};
    if (kind == OpenKind::Existing) {
      regs.ax = MakeWord(0x3D, FileModeSetting);
    } else {
      regs.ax = 0x3C00;
      regs.cx = 0;  // no attributes
    }
    SetDsDx(regs, machine::AddressOf(record.name, sizeof record.name));
    if (!DosService(regs).done()) {
      PendingIoResult = regs.ax;
      return;
    }
    handle = regs.ax;
  }
  record.mode = ModeInOut;
  record.handle = handle;
  record.record_size = record_size;
}

}  // namespace

namespace own {

// Handle 0, ModeClosed, zeros from the record size to the end of the user
// area, then the name; nothing on disk is touched and no error reported.
void BindFileName(FileRecord& record, const void* name, NameForm form) {
  record.handle = 0;
  record.mode = ModeClosed;
  record.record_size = 0;
  for (uint8_t& b : record.private_area) b = 0;
  for (uint8_t& b : record.user_area) b = 0;
  StoreBoundName(record.name, name, form);
}

// The fields of a text record for a later open: the run-time's own open
// routine fills in the other three routines.
void BindTextName(TextFileRecord& record, const void* name, NameForm form) {
  PrepareTextRecord(record, OwnTextOpen, nullptr);
  StoreBoundName(record.name, name, form);
}

void OpenFile(FileRecord& record, uint16_t record_size) {
  OpenRecord(record, record_size, OpenKind::Existing);
}

void CreateFile(FileRecord& record, uint16_t record_size) {
  OpenRecord(record, record_size, OpenKind::New);
}

// Only a record in ModeInOut is closed (103 otherwise, the record
// untouched); it is ModeClosed afterwards even when the close failed, and
// keeps its handle value.
void CloseFile(FileRecord& record) {
  if (record.mode != ModeInOut) {
    PendingIoResult = kFileNotOpen;
    return;
  }
  const uint16_t code = CloseUnlessStandard(record.handle);
  if (code != 0) PendingIoResult = code;
  record.mode = ModeClosed;
}

}  // namespace own
