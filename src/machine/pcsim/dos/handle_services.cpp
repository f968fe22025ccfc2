// Handle services: close, read, write, seek, device information and file
// date and time.
#include <algorithm>

#include "machine/pcsim/bios_data.h"
#include "machine/pcsim/dos/dos_errors.h"
#include "machine/pcsim/dos/dos_time.h"
#include "machine/pcsim/dos/kernel_state.h"
#include "machine/pcsim/dos/path_operations.h"
#include "machine/pcsim/dos/text_view.h"
#include "machine/pcsim/machine.h"
#include "machine/pcsim/memory.h"

namespace pcsim::dos {
namespace {

// The simulated disk holds files of up to 2 GiB - 1: a write past that
// writes nothing, as DOS answers a full disk (fewer bytes written than
// asked, no error).
constexpr uint64_t kLargestFile = 0x7FFFFFFF;

}  // namespace

// 3Eh: close a handle (BX).
void CloseFile(KernelState& state, ServiceRegisters& regs) {
  OpenFile* file = state.handles.Get(regs.bx);
  if (file == nullptr) return Fail(regs, kErrorInvalidHandle);
  if (file->kind == DeviceKind::DiskFile) state.host_files.Close(*file);
  state.handles.Close(regs.bx);
  Succeed(regs);
}

// 3Fh: read CX bytes from handle BX to DS:DX; AX = bytes read (0 at the
// end of the file). Handle 0 reads the keyboard.
void ReadFile(KernelState& state, ServiceRegisters& regs) {
  OpenFile* file = state.handles.Get(regs.bx);
  if (file == nullptr) return Fail(regs, kErrorInvalidHandle);
  if (!file->CanRead()) return Fail(regs, kErrorAccessDenied);
  if (regs.cx == 0) {
    regs.ax = 0;
    return Succeed(regs);
  }
  uint8_t* buffer = state.machine.memory().Resolve(regs.ds, regs.dx, regs.cx);
  if (buffer == nullptr) return Fail(regs, kErrorBadAddress);
  if (file->kind != DeviceKind::DiskFile) {
    regs.ax = ReadDevice(state, *file, buffer, regs.cx);
    return Succeed(regs);
  }
  uint32_t n = 0;
  if (file->stream != nullptr) StreamSize(state, *file);  // what a read here finds has come
  if (file->text_view != nullptr) {
    const ssize_t read = file->text_view->Read(file->position, buffer, regs.cx);
    if (read < 0) return Fail(regs, kErrorAccessDenied);
    n = static_cast<uint32_t>(read);
  } else if (uint16_t error = state.host_files.Read(*file, buffer, regs.cx, n)) {
    return Fail(regs, error);
  }
  file->position += n;
  regs.ax = static_cast<uint16_t>(n);
  Succeed(regs);
}

// 40h: write CX bytes from DS:DX to handle BX; AX = bytes written. CX = 0
// sets the file's end at the position (cutting or extending it). On a
// protected drive a file opened for writing answers 5 here.
void WriteFile(KernelState& state, ServiceRegisters& regs) {
  OpenFile* file = state.handles.Get(regs.bx);
  if (file == nullptr) return Fail(regs, kErrorInvalidHandle);
  // A file read through the text view is not written: the view would no
  // longer be the file.
  if (!file->CanWrite() || file->text_view != nullptr) return Fail(regs, kErrorAccessDenied);
  if (regs.cx == 0) {
    regs.ax = 0;
    if (file->kind == DeviceKind::DiskFile && file->position <= kLargestFile) {
      if (uint16_t error = state.host_files.SetEnd(*file)) return Fail(regs, error);
      file->written = true;
    }
    return Succeed(regs);
  }
  const uint8_t* buffer = state.machine.memory().Resolve(regs.ds, regs.dx, regs.cx);
  if (buffer == nullptr) return Fail(regs, kErrorBadAddress);
  if (file->kind != DeviceKind::DiskFile) {
    regs.ax = WriteDevice(state, *file, buffer, regs.cx);
    return Succeed(regs);
  }
  const uint64_t room = file->position >= kLargestFile ? 0 : kLargestFile - file->position;
  const auto count = static_cast<uint32_t>(std::min<uint64_t>(regs.cx, room));
  uint32_t n = 0;
  if (uint16_t error = state.host_files.Write(*file, buffer, count, n)) return Fail(regs, error);
  file->position += n;
  file->written = true;
  regs.ax = static_cast<uint16_t>(n);
  Succeed(regs);
}

// 42h: move the position of handle BX. AL: from the start (CX:DX
// unsigned), from the position or from the end (CX:DX signed); DX:AX = the
// new position. A position before the start wraps around to a large one
// and is not refused, as DOS does; reads there find nothing.
void SeekFile(KernelState& state, ServiceRegisters& regs) {
  OpenFile* file = state.handles.Get(regs.bx);
  if (file == nullptr) return Fail(regs, kErrorInvalidHandle);
  const uint8_t origin = LowByte(regs.ax);
  if (origin > 2) return Fail(regs, kErrorInvalidFunction);
  const uint32_t offset = (static_cast<uint32_t>(regs.cx) << 16) | regs.dx;
  uint32_t position = 0;
  if (file->kind == DeviceKind::DiskFile) {
    uint32_t base = 0;
    if (origin == 1) base = file->position;
    if (origin == 2 && file->stream != nullptr) {
      base = static_cast<uint32_t>(std::min<uint64_t>(StreamSize(state, *file), 0xFFFFFFFF));
    } else if (origin == 2 && file->text_view != nullptr) {
      base = static_cast<uint32_t>(std::min<uint64_t>(file->text_view->size(), 0xFFFFFFFF));
    } else if (origin == 2) {
      base = static_cast<uint32_t>(std::min<uint64_t>(state.host_files.Size(*file), 0xFFFFFFFF));
    }
    position = base + offset;
    file->position = position;
  }
  regs.ax = static_cast<uint16_t>(position & 0xFFFF);
  regs.dx = static_cast<uint16_t>(position >> 16);
  Succeed(regs);
}

// 44h: device control. 4400h: DX = the device information word of handle
// BX: for a character device bit 7 set with the device's bits (the console
// 80D3h, or 8093h while a key waits to be read, as the DOS emulators
// report it; NUL 8084h, AUX 80C0h, PRN A0C0h); for a file the
// drive number (0 = A) in bits 0-5 and bit 6 set until the file is
// written. 4401h sets a device's bits (accepted, not kept). Other
// subfunctions: error 1.
void DeviceControl(KernelState& state, ServiceRegisters& regs) {
  const uint8_t subfunction = LowByte(regs.ax);
  if (subfunction > 1) return Fail(regs, kErrorInvalidFunction);
  OpenFile* file = state.handles.Get(regs.bx);
  if (file == nullptr) return Fail(regs, kErrorInvalidHandle);
  if (subfunction == 1) {
    if (file->kind == DeviceKind::DiskFile) return Fail(regs, kErrorInvalidFunction);
    return Succeed(regs);
  }
  uint16_t info = 0;
  switch (file->kind) {
    case DeviceKind::Console: {
      Memory& memory = state.machine.memory();
      const bool key_waiting =
          memory.Word(bda::At(bda::kKeyHead)) != memory.Word(bda::At(bda::kKeyTail));
      info = key_waiting || state.pending_scan_code != 0 ? 0x8093 : 0x80D3;
      break;
    }
    case DeviceKind::Null: info = 0x8084; break;
    case DeviceKind::Clock: info = 0x8088; break;
    case DeviceKind::Aux: info = 0x80C0; break;
    case DeviceKind::Printer: info = 0xA0C0; break;
    case DeviceKind::DiskFile:
      info = static_cast<uint16_t>((file->drive & 0x3F) | (file->written ? 0 : 0x40));
      break;
  }
  regs.dx = info;
  regs.ax = info;
  Succeed(regs);
}

// 57h: 5700h: CX = time, DX = date of the file behind handle BX (the host's
// modification time, in local time). 5701h: sets it from CX and DX: on the
// host on a writable drive, for the rest of the run on a protected one.
void FileDateTime(KernelState& state, ServiceRegisters& regs) {
  const uint8_t subfunction = LowByte(regs.ax);
  if (subfunction > 1) return Fail(regs, kErrorInvalidFunction);
  OpenFile* file = state.handles.Get(regs.bx);
  if (file == nullptr) return Fail(regs, kErrorInvalidHandle);
  if (file->kind != DeviceKind::DiskFile) {  // a device has no time of its own
    if (subfunction == 0) {
      regs.cx = 0;
      regs.dx = (1 << 5) | 1;
    }
    return Succeed(regs);
  }
  if (subfunction == 0) {
    const PackedDateTime packed = PackDateTime(state.host_files.Modified(*file));
    regs.cx = packed.time;
    regs.dx = packed.date;
    return Succeed(regs);
  }
  const std::time_t when = UnpackDateTime({regs.dx, regs.cx});
  if (uint16_t error = state.host_files.SetModified(*file, when)) return Fail(regs, error);
  Succeed(regs);
}

bool WriteTimeAt(const ResolvedPath& path, std::time_t& when) {
  if (!path.entry) return false;
  when = path.entry->modified;
  return true;
}

uint16_t SetWriteTimeAt(KernelState& state, const ResolvedPath& path, std::time_t when) {
  if (!path.entry) return kErrorFileNotFound;
  return state.host_files.SetModifiedAt(path.drive, path.HostPath(), *path.entry, when);
}

uint16_t DescribeOpenFile(const KernelState& state, uint16_t handle, OpenFileFacts& facts) {
  const OpenFile* file = state.handles.Get(handle);
  if (file == nullptr || file->kind != DeviceKind::DiskFile) return kErrorInvalidHandle;
  struct stat st {};
  DirectoryEntry described;
  if (file->fd >= 0 && fstat(file->fd, &st) == 0) DescribeEntry(st, described);
  described.device = file->host_device;
  described.inode = file->host_inode;
  state.kept.ApplyTo(described);
  facts.attributes = described.attributes;
  facts.created = st.st_ctime;
  facts.accessed = st.st_atime;
  facts.written = state.host_files.Modified(*file);
  facts.size = state.host_files.Size(*file);
  facts.links = static_cast<uint32_t>(st.st_nlink);
  facts.index = static_cast<uint64_t>(file->host_inode);
  return 0;
}

}  // namespace pcsim::dos
