// The long-name services (INT 21h AH = 71h) of a Windows DOS box, on names
// read as long names (long_paths.h), over the same alias table, handles
// and file operations as the plain services. This file holds the dispatch
// and the services on names; long_name_info_services.cpp the ones that
// convert paths and report on handles and times.
//
// On a plain DOS host, and for every service that the machine settings
// list as unsupported, the answer is "not supported": carry set and
// AX = 7100h, as every 71xxh function that is not offered answers. Where
// the DOS emulators differ, these services answer as DOSBox-X's do, with
// these exceptions:
// - A function or subfunction they do not know is error 1 (DOSBox-X stops
//   the emulation for an unknown 7143h, 7160h or 71A7h subfunction).
// - 71A6h writes its 52-byte record and not one byte more (DOSBox-X writes
//   53) and fills it as Windows does: real file times, the attributes and
//   a file index that tells files apart.
// - The alias hint of 716Ch (bit 0400h, DI) is accepted and not used, as
//   in DOSBox-X: the aliases are the alias table's.
#include <string>

#include "machine/pcsim/dos/dos_errors.h"
#include "machine/pcsim/dos/dos_time.h"
#include "machine/pcsim/dos/kernel_state.h"
#include "machine/pcsim/dos/long_paths.h"
#include "machine/pcsim/dos/path_operations.h"
#include "machine/pcsim/machine.h"
#include "machine/pcsim/memory.h"

namespace pcsim::dos {

namespace {

uint16_t LongPathAt(KernelState& state, uint16_t segment, uint16_t offset, LongPath& path) {
  std::string name;
  if (uint16_t error = ReadLongName(state, segment, offset, name)) return error;
  return ResolveLongPath(state.drives, state.directories, name, path);
}

bool EndsInSeparator(const std::string& name) {
  return !name.empty() && (name.back() == '\\' || name.back() == '/');
}

// 7139h: make the directory named at DS:DX, stored under the name as
// given. As 39h: an empty name or one that ends in a separator is 3, an
// entry of that name that exists already 5.
void LongMakeDirectory(KernelState& state, ServiceRegisters& regs) {
  std::string name;
  if (uint16_t error = ReadLongName(state, regs.ds, regs.dx, name)) return Fail(regs, error);
  if (name.empty() || EndsInSeparator(name)) return Fail(regs, kErrorPathNotFound);
  LongPath path;
  if (uint16_t error = ResolveLongPath(state.drives, state.directories, name, path)) {
    return Fail(regs, error);
  }
  if (path.final_name_taken) return Fail(regs, kErrorAccessDenied);
  MakeDirectoryAt(state, regs, path.resolved);
}

// 713Ah: remove the empty directory named at DS:DX; never a drive's
// current directory (16).
void LongRemoveDirectory(KernelState& state, ServiceRegisters& regs) {
  LongPath path;
  if (uint16_t error = LongPathAt(state, regs.ds, regs.dx, path)) return Fail(regs, error);
  RemoveDirectoryAt(state, regs, path.resolved);
}

// 713Bh: make the directory named at DS:DX the current directory of its
// drive. The drive keeps it in short names, at most 63 characters, as
// 3Bh does.
void LongChangeDirectory(KernelState& state, ServiceRegisters& regs) {
  std::string name;
  if (uint16_t error = ReadLongName(state, regs.ds, regs.dx, name)) return Fail(regs, error);
  if (!NamesDirectoryToEnter(name)) return Fail(regs, kErrorPathNotFound);
  LongPath path;
  if (uint16_t error = ResolveLongPath(state.drives, state.directories, name, path)) {
    return Fail(regs, error);
  }
  ChangeDirectoryAt(state, regs, path.resolved);
}

// 7141h: delete the file named at DS:DX. SI = 0: the name is a name, not a
// pattern (wildcards in it name no file, 2). The search form (SI = 1, a
// pattern and the attributes in CX) is not offered: error 1.
void LongDeleteFile(KernelState& state, ServiceRegisters& regs) {
  if (regs.si != 0) return Fail(regs, kErrorInvalidFunction);
  LongPath path;
  if (uint16_t error = LongPathAt(state, regs.ds, regs.dx, path)) return Fail(regs, error);
  DeleteAt(state, regs, path.resolved);
}

// 7143h: attributes and times of the entry named at DS:DX, by BL:
// 0 CX = the attributes (as 4300h); 1 sets them from CX (as 4301h);
// 2 DX:AX = the file's size (the host does not compress); 3 sets the
// last-write time from DI (date) and CX (time); 4 CX = the last-write
// time, DI = the date. Other values: error 1.
void LongFileAttributes(KernelState& state, ServiceRegisters& regs) {
  const uint8_t subfunction = LowByte(regs.bx);
  if (subfunction > 4) return Fail(regs, kErrorInvalidFunction);
  LongPath long_path;
  if (uint16_t error = LongPathAt(state, regs.ds, regs.dx, long_path)) return Fail(regs, error);
  const ResolvedPath& path = long_path.resolved;
  switch (subfunction) {
    case 0: return GetAttributesAt(regs, path);
    case 1: return SetAttributesAt(state, regs, path, regs.cx);
    case 2:
      if (!path.entry || path.entry->is_directory) return Fail(regs, kErrorFileNotFound);
      regs.ax = static_cast<uint16_t>(path.entry->size & 0xFFFF);
      regs.dx = static_cast<uint16_t>((path.entry->size >> 16) & 0xFFFF);
      return Succeed(regs);
    case 3:
      if (uint16_t error = SetWriteTimeAt(state, path, UnpackDateTime({regs.di, regs.cx}))) {
        return Fail(regs, error);
      }
      regs.ax = 0;
      return Succeed(regs);
    default: {
      std::time_t when = 0;
      if (!WriteTimeAt(path, when)) return Fail(regs, kErrorFileNotFound);
      const PackedDateTime packed = PackDateTime(when);
      regs.cx = packed.time;
      regs.di = packed.date;
      regs.ax = 0;
      return Succeed(regs);
    }
  }
}

// 7147h: the current directory of drive DL (0 = current, 1 = A) to DS:SI
// in long names, without drive and leading backslash, zero-terminated (at
// most 256 bytes); AX = 0.
void LongGetCurrentDirectory(KernelState& state, ServiceRegisters& regs) {
  const uint8_t dl = LowByte(regs.dx);
  const uint8_t drive = dl == 0 ? state.drives.current_drive() : static_cast<uint8_t>(dl - 1);
  if (dl > kDriveCount || !state.drives.IsMapped(drive)) return Fail(regs, kErrorInvalidDrive);
  const std::string path =
      LongDirectoryPath(state.drives, state.directories, drive, state.drives.CurrentDir(drive))
          .substr(0, kLongestLongPath);
  uint8_t* out =
      state.machine.memory().Resolve(regs.ds, regs.si, static_cast<uint32_t>(path.size() + 1));
  if (out == nullptr) return Fail(regs, kErrorBadAddress);
  std::copy(path.c_str(), path.c_str() + path.size() + 1, out);
  regs.ax = 0;
  Succeed(regs);
}

// 7156h: rename or move the file or directory named at DS:DX to the name
// at ES:DI, with the checks of 56h; the new entry is stored under the new
// name as given.
void LongRenameFile(KernelState& state, ServiceRegisters& regs) {
  std::string old_name;
  std::string new_name;
  if (uint16_t error = ReadLongName(state, regs.ds, regs.dx, old_name)) return Fail(regs, error);
  if (uint16_t error = ReadLongName(state, regs.es, regs.di, new_name)) return Fail(regs, error);
  LongPath from;
  LongPath to;
  const uint16_t from_error = ResolveLongPath(state.drives, state.directories, old_name, from);
  if (from_error != 0 && from_error != kErrorPathNotFound) return Fail(regs, from_error);
  if (uint16_t error = ResolveLongPath(state.drives, state.directories, new_name, to)) {
    return Fail(regs, error);
  }
  if (to.final_name_taken) return Fail(regs, kErrorAccessDenied);
  RenameAt(state, regs, from_error, from.resolved, to.resolved);
}

// 716Ch: extended open or create by a long name. BX: the open mode of 3Dh
// in BL (access, sharing, no inheritance); of BH, bit 0400h says that DI
// holds an alias number for a new file (accepted, not used); the other
// bits (no buffering, commit, no critical-error handler) change nothing
// here. CX: the attributes of a new file. DL: the action, as 6Ch has it
// (0001h open, 0010h create, 0012h create or truncate; an existing file
// under "create new" is 80). DS:SI: the name. AX = the handle, CX = the
// action taken (1 opened, 2 created, 3 truncated).
void LongExtendedOpen(KernelState& state, ServiceRegisters& regs) {
  const ServiceRegisters call = regs;
  RunExtendedOpen(
      state, regs, LowByte(regs.dx),
      [&] {
        LongPath path;
        return LongPathAt(state, call.ds, call.si, path) == 0 && NamesFile(path.resolved);
      },
      [&](ServiceRegisters& open) {
        Access access;
        Sharing sharing;
        if (!DecodeOpenMode(LowByte(call.bx), access, sharing)) {
          return Fail(open, kErrorInvalidAccess);
        }
        LongPath path;
        if (uint16_t error = LongPathAt(state, call.ds, call.si, path)) return Fail(open, error);
        if (!HasFreeHandle(state.handles)) return Fail(open, kErrorTooManyOpenFiles);
        OpenAt(state, open, path.resolved, access, sharing);
      },
      [&](ServiceRegisters& create) {
        if ((call.cx & 0x18) != 0) return Fail(create, kErrorAccessDenied);
        LongPath path;
        if (uint16_t error = LongPathAt(state, call.ds, call.si, path)) return Fail(create, error);
        if (!HasFreeHandle(state.handles)) return Fail(create, kErrorTooManyOpenFiles);
        if (path.final_name_taken) return Fail(create, kErrorAccessDenied);
        CreateAt(state, create, path.resolved, call.cx);
      });
}

bool ServiceOffered(const KernelState& state, uint16_t function) {
  const MachineSettings& settings = state.machine.settings();
  return settings.host == HostKind::WindowsDosBox &&
         settings.unsupported_services.count(function) == 0;
}

}  // namespace

void LongNameServices(KernelState& state, ServiceRegisters& regs) {
  if (!ServiceOffered(state, regs.ax)) return Fail(regs, kNotSupported);
  switch (LowByte(regs.ax)) {
    case 0x39: return LongMakeDirectory(state, regs);
    case 0x3A: return LongRemoveDirectory(state, regs);
    case 0x3B: return LongChangeDirectory(state, regs);
    case 0x41: return LongDeleteFile(state, regs);
    case 0x43: return LongFileAttributes(state, regs);
    case 0x47: return LongGetCurrentDirectory(state, regs);
    case 0x56: return LongRenameFile(state, regs);
    case 0x60: return LongPathName(state, regs);
    case 0x6C: return LongExtendedOpen(state, regs);
    case 0xA6: return LongFileInfoByHandle(state, regs);
    case 0xA7: return LongTimeConversion(state, regs);
    default: return Fail(regs, kNotSupported);
  }
}

}  // namespace pcsim::dos
