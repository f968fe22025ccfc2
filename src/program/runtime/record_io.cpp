// Reading and writing one record of a record file, and its end-of-file
// test, on the DOS handle services 3Fh, 40h and 42h.
//
// Records of up to 256 bytes pass through a staging buffer of the
// run-time, so that a short read leaves the destination as it was; a
// larger record is read straight into the destination.
#include "program/runtime/dos_call.h"
#include "program/runtime/drives_and_handles.h"
#include "program/runtime/file_io.h"

using namespace runtime_detail;

namespace {

constexpr uint16_t kStagingSize = 256;
uint8_t staging[kStagingSize];

bool IsOpen(const FileRecord& record) {
  if (record.mode == ModeInOut) return true;
  PendingIoResult = kFileNotOpen;
  return false;
}

// A seek whose failure goes to PendingIoResult.
bool Seek(uint16_t handle, SeekFrom from, uint32_t distance, uint32_t& position) {
  const uint16_t code = SeekHandle(handle, from, distance, position);
  if (code != 0) PendingIoResult = code;
  return code == 0;
}

}  // namespace

void ReadRecord(FileRecord& record, void* destination) {
  if (!IsOpen(record)) return;
  const uint16_t size = record.record_size;
  const bool staged = size <= kStagingSize;
  ServiceRegisters regs{};
  regs.ax = 0x3F00;
  regs.bx = record.handle;
  regs.cx = size;
  SetDsDx(regs, staged ? machine::AddressOf(staging, kStagingSize)
                       : machine::AddressOf(destination, size));
  if (!DosService(regs).done()) {
    PendingIoResult = regs.ax;
    return;
  }
  if (regs.ax < size) {
    PendingIoResult = kReadPastEnd;
    return;
  }
  if (staged) {
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (uint16_t i = 0; i < size; ++i) out[i] = staging[i];
  }
}

void WriteRecord(FileRecord& record, const void* source) {
  if (!IsOpen(record)) return;
  const uint16_t size = record.record_size;
  const bool staged = size <= kStagingSize;
  if (staged) {
    const uint8_t* in = static_cast<const uint8_t*>(source);
    for (uint16_t i = 0; i < size; ++i) staging[i] = in[i];
  }
  ServiceRegisters regs{};
  regs.ax = 0x4000;
  regs.bx = record.handle;
  regs.cx = size;
  SetDsDx(regs, staged ? machine::AddressOf(staging, kStagingSize)
                       : machine::AddressOf(const_cast<void*>(source), size));
  if (!DosService(regs).done()) {
    PendingIoResult = regs.ax;
    return;
  }
  if (regs.ax < size) PendingIoResult = kShortWrite;
}

// The position is read (4201h), the size found by a move to the end
// (4202h), and the position put back (4200h). A record that is not open,
// or a failing service, stores its code and counts as the end, so that a
// reading loop stops.
bool AtEndOfFile(FileRecord& record) {
  if (!IsOpen(record)) return true;
  uint32_t position = 0;
  uint32_t size = 0;
  uint32_t unused = 0;
  if (!Seek(record.handle, SeekFrom::Current, 0, position)) return true;
  if (!Seek(record.handle, SeekFrom::End, 0, size)) return true;
  if (!Seek(record.handle, SeekFrom::Start, position, unused)) return true;
  return position >= size;
}
