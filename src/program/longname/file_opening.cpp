// Opening and creating files by long names. Every service call goes
// through LayerRegisters.
#include "program/longname/file_opening.h"

#include "machine/dos_codes.h"
#include "program/longname/layer.h"
#include "program/longname/replacements.h"
#include "program/longname/service_calls.h"

namespace longname {

namespace {

constexpr uint16_t kAliasFromDi = 0x0400;
constexpr uint8_t kAccessBits = 0x03;
constexpr uint8_t kSharingBits = 0x70;

// The sharing a record file is opened with, by its access.
constexpr uint8_t kSharingByAccess[4] = {
    0x20,  // read: deny write
    0x30,  // write: deny read
    0x10,  // read and write: deny read and write
    0x00,  // 3: none
};

// The parts of a record that an open sets; both record kinds have them.
struct OpenTarget {
  uint16_t& handle;
  uint16_t& mode;
  uint16_t& size_field;
  char (&name)[80];
  bool is_text;
};

bool Open(OpenTarget record, uint16_t size, uint16_t action) {
  PendingIoResult = 0;
  const uint8_t caller_setting = FileModeSetting;
  if (!record.is_text) {
    FileModeSetting = static_cast<uint8_t>((FileModeSetting & ~kSharingBits) |
                                           kSharingByAccess[FileModeSetting & kAccessBits]);
  }
  const FarPointer name = machine::AddressOf(record.name, sizeof record.name);
  LayerRegisters.ax = 0x716C;
  LayerRegisters.bx = FileModeSetting;
  if (AliasHint != 0) LayerRegisters.bx |= kAliasFromDi;
  LayerRegisters.cx = 0;  // a new file gets no attributes
  LayerRegisters.dx = action;
  SetDsSi(LayerRegisters, name);
  LayerRegisters.di = AliasHint;
  const ServiceAnswer answer = DosService(LayerRegisters);
  if (answer.done()) {
    record.handle = LayerRegisters.ax;
    // A text record's mode follows its access: 0 reading, 1 writing.
    record.mode = record.is_text
                      ? static_cast<uint16_t>(ModeInput + (FileModeSetting & kAccessBits))
                      : ModeInOut;
    record.size_field = size;
  } else if (answer.failed()) {
    PendingIoResult = answer.error == kErrorFileExists ? kErrorAccessDenied : answer.error;
  }
  AliasHint = 0;
  if (!record.is_text) FileModeSetting = caller_setting;
  return !answer.not_supported();
}

}  // namespace

bool ExtendedOpen(FileRecord& record, uint16_t size, uint16_t action) {
  return Open({record.handle, record.mode, record.record_size, record.name, false}, size, action);
}

bool ExtendedOpen(TextFileRecord& record, uint16_t size, uint16_t action) {
  return Open({record.handle, record.mode, record.buffer_size, record.name, true}, size, action);
}

uint16_t PlainOpen(TextFileRecord& record) {
  FileModeSetting &= kAccessBits;
  if (record.mode == ModeInput || record.mode == ModeInOut) {
    LayerRegisters.ax = static_cast<uint16_t>(0x3D00 + FileModeSetting);
  } else if (record.mode == ModeOutput) {
    LayerRegisters.cx = 0;  // no attributes
    LayerRegisters.ax = static_cast<uint16_t>(0x3C00 + FileModeSetting);
  } else {
    return 0;
  }
  const ServiceAnswer answer = RecordNameService(LayerRegisters.ax, record);
  if (!answer.done()) return LayerRegisters.ax;
  record.handle = LayerRegisters.ax;
  return 0;
}

// The record's mode is not looked at: a record still open keeps its old
// handle open and takes the new one.
void OpenFile(FileRecord& record, uint16_t record_size) {
  if (!ExtendedOpen(record, record_size, kOpenExisting)) hand_back::OpenFile(record, record_size);
}

// The file is erased first (through whichever erase is in force), since
// the long-name open is never asked to truncate. A file that cannot be
// erased (5) then makes the create fail with "file exists", reported as 5;
// an erase that fails otherwise (but for a missing file) stops the create.
// A code pending from before (a cut name's 201) is cleared first, so that
// only this erase's outcome counts, whichever erase it was.
void CreateFile(FileRecord& record, uint16_t record_size) {
  PendingIoResult = 0;
  ::EraseFile(record);
  const uint16_t erased = TakeIoResult();
  if (erased != 0 && erased != kErrorFileNotFound && erased != kErrorAccessDenied) {
    PendingIoResult = erased;
    return;
  }
  if (!ExtendedOpen(record, record_size, kCreateNew)) hand_back::CreateFile(record, record_size);
}

}  // namespace longname
