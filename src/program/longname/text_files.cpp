// The layer's text-file binding and open routine.
//
// What TextOpen does, by the requested mode and the name:
//   input,  empty name:  no service; TextRead; handle 0, no FlushRoutine
//   output or append, empty name: standard output (AttachStandardOutput);
//                        TextDeviceWrite as TransferRoutine and FlushRoutine
//   input,  named:       open existing (0001h), read access, deny write; TextRead
//   output, named:       erase, then create new (0010h), write access, deny
//                        read; TextWrite
//   append, named:       open existing (0001h), write access, deny read, then
//                        seek to the end; TextWrite
// FileModeSetting holds the open-mode byte during the open (access in bits
// 0-1, sharing in bits 4-6, bits 2, 3 and 7 as the caller had them) and is
// given back on every path.
#include "program/longname/text_files.h"

#include "machine/dos_codes.h"
#include "program/longname/file_binding.h"
#include "program/longname/file_opening.h"
#include "program/longname/layer.h"
#include "program/runtime/drives_and_handles.h"
#include "program/runtime/file_io.h"

namespace longname {
namespace {

constexpr uint8_t kCallerBits = 0x8C;  // bits 2, 3 and 7 of FileModeSetting

struct OpenChoice {
  uint8_t access;
  uint8_t sharing;
  uint16_t action;
  TextRoutine transfer;
};

constexpr OpenChoice kInputChoice = {0, 0x20, kOpenExisting, TextRead};  // deny write
constexpr OpenChoice kOutputChoice = {1, 0x30, kCreateNew, TextWrite};   // deny read
constexpr OpenChoice kAppendChoice = {1, 0x30, kOpenExisting, TextWrite};

// The file named by a text record erased through whichever EraseFile is in
// force: that operation takes a FileRecord, which holds its name at the
// same place.
uint16_t EraseNamedFile(const TextFileRecord& record) {
  FileRecord target{};
  for (uint16_t i = 0; i < sizeof target.name; ++i) target.name[i] = record.name[i];
  ::EraseFile(target);
  return TakeIoResult();
}

// Moves an appended file's pointer to its end; 0 or the DOS code. A
// service call of the open itself, so it goes through the layer's block.
uint16_t SeekToEnd(const TextFileRecord& record) {
  LayerRegisters = ServiceRegisters{};
  LayerRegisters.ax = 0x4202;
  LayerRegisters.bx = record.handle;  // CX:DX 0: the end itself
  return DosService(LayerRegisters).error;
}

uint16_t OpenEmptyName(TextFileRecord& record) {
  if (record.mode == ModeInput) {
    // Standard input, also for a record that was standard output before.
    record.handle = 0;
    record.transfer_routine = RoutineWord(TextRead);
    record.flush_routine = 0;
    return 0;
  }
  record.transfer_routine = RoutineWord(TextDeviceWrite);
  record.flush_routine = RoutineWord(TextDeviceWrite);
  return AttachStandardOutput(record);
}

uint16_t OpenNamed(TextFileRecord& record, uint8_t caller_setting) {
  const bool append = record.mode == ModeInOut;
  if (record.mode == ModeOutput) {
    const uint16_t erased = EraseNamedFile(record);
    if (erased != 0 && erased != kErrorFileNotFound && erased != kErrorAccessDenied) return erased;
  }
  const OpenChoice& choice = record.mode == ModeInput ? kInputChoice
                             : append                 ? kAppendChoice
                                                      : kOutputChoice;
  FileModeSetting =
      static_cast<uint8_t>((caller_setting & kCallerBits) | choice.sharing | choice.access);
  record.transfer_routine = RoutineWord(choice.transfer);

  if (!ExtendedOpen(record, record.buffer_size, choice.action)) {
    // The host has no long-name open: text records bound from now on get
    // the run-time's own binding; this one completes on the plain services.
    RestoreSlot(RuntimeSlot::BindTextName);  // no hand-back: the open itself goes on
    PendingIoResult = PlainOpen(record);
  }
  if (append && PendingIoResult == 0) {
    const uint16_t sought = SeekToEnd(record);
    if (sought != 0) {
      // The record is marked closed: its handle must not stay open behind it.
      CloseUnlessStandard(record.handle);
      PendingIoResult = sought;
    }
    record.mode = ModeOutput;
  }
  return PendingIoResult;
}

}  // namespace

void BindTextName(TextFileRecord& record, const void* name, NameForm form) {
  char work[kServiceNameSize];
  const uint16_t size = PrepareName(name, form, work);
  PrepareTextRecord(record, TextOpen, TextClose);
  StoreName(record.name, static_cast<const char*>(name), size);
}

uint16_t TextOpen(TextFileRecord& record) {
  const uint8_t caller_setting = FileModeSetting;
  const uint16_t code =
      record.name[0] == 0 ? OpenEmptyName(record) : OpenNamed(record, caller_setting);
  FileModeSetting = caller_setting;
  return code;
}

// Like the transfer and close routines, it calls DOS with a block of its
// own, on the record's fields: the layer's block is the open's.
uint16_t AttachStandardOutput(TextFileRecord& record) {
  record.handle = kStandardOutput;
  record.mode = ModeOutput;
  ServiceRegisters regs{};
  regs.ax = 0x4400;
  regs.bx = kStandardOutput;
  return DosService(regs).error;
}

}  // namespace longname
