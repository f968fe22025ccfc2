// The text routines: the run-time's own open routine and the transfer and
// close routines it installs, on the DOS handle services. Each takes the
// record and returns 0 or a code.
#include "program/runtime/dos_call.h"
#include "program/runtime/drives_and_handles.h"
#include "program/runtime/file_io.h"

using namespace runtime_detail;

namespace {

constexpr uint8_t kCharacterDevice = 0x80;  // DL bit 7 of 4400h
constexpr char kEndOfText = 0x1A;

ServiceRegisters OnBuffer(uint16_t function, const TextFileRecord& record, uint16_t count) {
  ServiceRegisters regs{};
  regs.ax = function;
  regs.bx = record.handle;
  regs.cx = count;
  SetDsDx(regs, record.buffer_address);
  return regs;
}

// An append to a disk file: the last 128 bytes (or fewer) are read into
// the buffer and the file is cut at the first 1Ah among them, so new text
// follows the old text and not its end mark. The file pointer ends at the
// end of what is kept.
uint16_t CutAtEndMark(TextFileRecord& record) {
  uint32_t size = 0;
  uint32_t start = 0;
  uint16_t code = SeekHandle(record.handle, SeekFrom::End, 0, size);
  if (code != 0) return code;
  start = size > kTextBufferSize ? size - kTextBufferSize : 0;
  code = SeekHandle(record.handle, SeekFrom::Start, start, start);
  if (code != 0) return code;
  ServiceRegisters regs = OnBuffer(0x3F00, record, record.buffer_size);
  if (!DosService(regs).done()) return regs.ax;
  const uint16_t count = regs.ax;
  for (uint16_t i = 0; i < count; ++i) {
    if (record.buffer[i] != kEndOfText) continue;
    uint32_t unused = 0;
    code = SeekHandle(record.handle, SeekFrom::Start, start + i, unused);
    if (code != 0) return code;
    regs = OnBuffer(0x4000, record, 0);  // a write of 0 bytes cuts the file here
    return DosService(regs).done() ? 0 : regs.ax;
  }
  return 0;
}

// A failure after the open itself: the handle is given back, so that the
// record, which the protocol marks closed, leaves no handle open.
uint16_t Abandon(TextFileRecord& record, uint16_t code) {
  CloseUnlessStandard(record.handle);
  return code;
}

}  // namespace

// Opens for the mode the protocol set: ModeInput reads (3D00h), ModeOutput
// creates or truncates (3Ch, no attributes), ModeInOut appends (3D02h). An
// empty name takes handle 0 for input and 1 otherwise. An output record on
// a character device writes every buffer at once and tolerates a short
// write.
uint16_t OwnTextOpen(TextFileRecord& record) {
  record.close_routine = RoutineWord(TextClose);
  const bool input = record.mode == ModeInput;
  const bool append = record.mode == ModeInOut;
  if (record.name[0] == 0) {
    record.handle = input ? 0 : 1;
  } else {
    ServiceRegisters regs{};
    regs.ax = input ? 0x3D00 : append ? 0x3D02 : 0x3C00;
    regs.cx = 0;
    SetDsDx(regs, machine::AddressOf(record.name, sizeof record.name));
    if (!DosService(regs).done()) return regs.ax;
    record.handle = regs.ax;
  }
  if (input) {
    record.transfer_routine = RoutineWord(TextRead);
    record.flush_routine = 0;
    return 0;
  }
  record.transfer_routine = RoutineWord(TextWrite);
  record.flush_routine = 0;
  ServiceRegisters regs{};
  regs.ax = 0x4400;  // device information
  regs.bx = record.handle;
  if (!DosService(regs).done()) return Abandon(record, regs.ax);
  if ((LowByte(regs.dx) & kCharacterDevice) != 0) {
    record.transfer_routine = RoutineWord(TextDeviceWrite);
    record.flush_routine = RoutineWord(TextDeviceWrite);
  } else if (append) {
    const uint16_t code = CutAtEndMark(record);
    if (code != 0) return Abandon(record, code);
  }
  record.buffer_position = 0;
  record.buffer_end = 0;
  record.mode = ModeOutput;
  return 0;
}

uint16_t TextRead(TextFileRecord& record) {
  ServiceRegisters regs = OnBuffer(0x3F00, record, record.buffer_size);
  const bool ok = DosService(regs).done();
  record.buffer_position = 0;
  record.buffer_end = ok ? regs.ax : 0;
  return ok ? 0 : regs.ax;
}

// A short write drops the unwritten bytes and is reported as 101.
uint16_t TextWrite(TextFileRecord& record) {
  const uint16_t count = record.buffer_position;
  record.buffer_position = 0;
  ServiceRegisters regs = OnBuffer(0x4000, record, count);
  if (!DosService(regs).done()) return regs.ax;
  return regs.ax < count ? kShortWrite : 0;
}

uint16_t TextDeviceWrite(TextFileRecord& record) {
  const uint16_t count = record.buffer_position;
  record.buffer_position = 0;
  ServiceRegisters regs = OnBuffer(0x4000, record, count);
  return DosService(regs).done() ? 0 : regs.ax;
}

// The standard handles are never closed.
uint16_t TextClose(TextFileRecord& record) { return CloseUnlessStandard(record.handle); }
