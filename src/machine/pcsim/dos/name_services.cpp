// Services on names: create, open, extended open, delete, attributes (43h)
// and rename (56h), and the reserved device names they find in every
// directory. What they change on the host goes through HostFiles, which
// answers 5 on a protected drive.
#include <functional>

#include "machine/pcsim/dos/dos_errors.h"
#include "machine/pcsim/dos/kernel_state.h"
#include "machine/pcsim/dos/path_operations.h"
#include "machine/pcsim/dos/text_view.h"
#include "machine/pcsim/machine.h"
#include "machine/pcsim/memory.h"

namespace pcsim::dos {

bool HasFreeHandle(const HandleTable& handles) {
  for (uint16_t h = 0; h < kHandleCount; ++h) {
    if (handles.Get(h) == nullptr) return true;
  }
  return false;
}

namespace {

// Puts a host file that HostFiles opened behind the lowest free handle,
// when SHARE's rules let it stand beside the opens there are.
void AnswerOpened(KernelState& state, ServiceRegisters& regs, std::shared_ptr<OpenFile> file,
                  Sharing sharing) {
  if (!state.handles.SharingAllows(file->host_device, file->host_inode, file->access, sharing)) {
    return Fail(regs, kErrorSharingViolation);
  }
  file->sharing = sharing;
  const MachineSettings& settings = state.machine.settings();
  file->text_view = ViewForOpenedFile(settings.text_view_file, settings.launcher_file.get(),
                                      settings.text_view_encoding, *file);
  regs.ax = *state.handles.Allocate(std::move(file));
  Succeed(regs);
}

void AnswerDevice(KernelState& state, ServiceRegisters& regs, DeviceKind kind, Access access) {
  auto file = std::make_shared<OpenFile>();
  file->kind = kind;
  file->access = access;
  regs.ax = *state.handles.Allocate(std::move(file));
  Succeed(regs);
}

}  // namespace

// 3Ch: create a file, or truncate an existing one, and open it for reading
// and writing. CX: attributes (read-only is kept; hidden, system and
// archive are accepted; a directory or volume-label bit is refused).
void CreateFile(KernelState& state, ServiceRegisters& regs) {
  std::string name;
  if (uint16_t error = ReadName(state, regs.ds, regs.dx, name)) return Fail(regs, error);
  if (!HasFreeHandle(state.handles)) return Fail(regs, kErrorTooManyOpenFiles);
  if ((regs.cx & 0x18) != 0) return Fail(regs, kErrorAccessDenied);
  ResolvedPath path;
  if (uint16_t error = state.drives.Resolve(name, PathUse::Name, path)) return Fail(regs, error);
  CreateAt(state, regs, path, regs.cx);
}

void CreateAt(KernelState& state, ServiceRegisters& regs, const ResolvedPath& path,
              uint16_t attributes) {
  if (path.final_name.empty()) return Fail(regs, kErrorAccessDenied);
  if (auto device = DeviceByName(path.final_name)) {
    return AnswerDevice(state, regs, *device, Access::ReadWrite);
  }
  auto file = std::make_shared<OpenFile>();
  if (path.entry) {
    if (path.entry->is_directory || path.entry->read_only) return Fail(regs, kErrorAccessDenied);
    const std::string host = path.HostPath();
    if (uint16_t error = state.host_files.Open(path.drive, host, Access::ReadWrite, *file)) {
      return Fail(regs, error);
    }
    // Sharing is checked before the file is cut, so that a clash loses nothing.
    if (!state.handles.SharingAllows(file->host_device, file->host_inode, Access::ReadWrite,
                                     Sharing::Compatibility)) {
      return Fail(regs, kErrorSharingViolation);
    }
    if (uint16_t error = state.host_files.SetEnd(*file)) return Fail(regs, error);
    return AnswerOpened(state, regs, std::move(file), Sharing::Compatibility);
  }
  // A new file is stored on the host under the name the path gives it (a
  // plain name's upper-case 8.3 form); a read-only one loses the host's
  // write permission, its handle keeps it.
  const bool read_only = (attributes & kAttrReadOnly) != 0;
  if (uint16_t error = state.host_files.CreateNew(path.drive, path.HostPath(), read_only, *file)) {
    return Fail(regs, error);
  }
  AnswerOpened(state, regs, std::move(file), Sharing::Compatibility);
}

// 3Dh: open an existing file. AL: access in bits 0-3 (0 read, 1 write,
// 2 both, 4 read without updating the access date), sharing in bits 4-6
// (0 compatibility, 1 deny all, 2 deny write, 3 deny read, 4 deny none),
// bit 7 no inheritance (there is no child). Other codes: 12.
bool DecodeOpenMode(uint8_t mode, Access& access, Sharing& sharing) {
  uint8_t access_bits = mode & 0x0F;
  const uint8_t sharing_bits = (mode >> 4) & 0x07;
  if (access_bits == 4) access_bits = 0;
  if (access_bits > 2 || sharing_bits > 4) return false;
  access = static_cast<Access>(access_bits);
  sharing = static_cast<Sharing>(sharing_bits);
  return true;
}

void OpenFileHandle(KernelState& state, ServiceRegisters& regs) {
  Access access;
  Sharing sharing;
  if (!DecodeOpenMode(LowByte(regs.ax), access, sharing)) return Fail(regs, kErrorInvalidAccess);
  std::string name;
  if (uint16_t error = ReadName(state, regs.ds, regs.dx, name)) return Fail(regs, error);
  if (!HasFreeHandle(state.handles)) return Fail(regs, kErrorTooManyOpenFiles);
  ResolvedPath path;
  if (uint16_t error = state.drives.Resolve(name, PathUse::Name, path)) return Fail(regs, error);
  OpenAt(state, regs, path, access, sharing);
}

bool NamesFile(const ResolvedPath& path) {
  return !path.final_name.empty() && !IsDeviceName(path.final_name) && path.entry &&
         !path.entry->is_directory;
}

void OpenAt(KernelState& state, ServiceRegisters& regs, const ResolvedPath& path, Access access,
            Sharing sharing) {
  if (path.final_name.empty()) return Fail(regs, kErrorAccessDenied);
  if (auto device = DeviceByName(path.final_name))
    return AnswerDevice(state, regs, *device, access);
  if (!path.entry) return Fail(regs, kErrorFileNotFound);
  if (path.entry->is_directory) return Fail(regs, kErrorAccessDenied);
  if (path.entry->read_only && access != Access::Read) return Fail(regs, kErrorAccessDenied);
  auto file = std::make_shared<OpenFile>();
  if (uint16_t error = state.host_files.Open(path.drive, path.HostPath(), access, *file)) {
    return Fail(regs, error);
  }
  AnswerOpened(state, regs, std::move(file), sharing);
}

// 6Ch: extended open or create. BL: the open mode of 3Dh; CX: the
// attributes of a new file; DL: what to do when the file exists (low
// nibble: 0 fail with 80, 1 open, 2 truncate) and when it does not (high
// nibble: 0 fail, 1 create); DS:SI: the name. AX = the handle, CX = what
// was done (1 opened, 2 created, 3 truncated).
void ExtendedOpen(KernelState& state, ServiceRegisters& regs) {
  const ServiceRegisters call = regs;
  RunExtendedOpen(
      state, regs, LowByte(regs.dx),
      [&] {
        std::string name;
        ResolvedPath path;
        return ReadName(state, call.ds, call.si, name) == 0 &&
               state.drives.Resolve(name, PathUse::Name, path) == 0 && NamesFile(path);
      },
      [&](ServiceRegisters& open) {
        open = call;
        open.ax = MakeWord(0x3D, LowByte(call.bx));
        open.dx = call.si;
        OpenFileHandle(state, open);
      },
      [&](ServiceRegisters& create) {
        create = call;
        create.ax = 0x3C00;
        create.dx = call.si;
        CreateFile(state, create);
      });
}

void RunExtendedOpen(KernelState& state, ServiceRegisters& regs, uint8_t action,
                     const std::function<bool()>& names_file,
                     const std::function<void(ServiceRegisters&)>& open_file,
                     const std::function<void(ServiceRegisters&)>& create_file) {
  const uint8_t if_exists = action & 0x0F;
  const uint8_t if_missing = action >> 4;
  if (if_exists > 2 || if_missing > 1 || action == 0) return Fail(regs, kErrorInvalidFunction);
  if (if_exists == 0 && names_file()) return Fail(regs, kErrorFileExists);
  ServiceRegisters open{};
  open_file(open);
  if ((open.flags & kCarryFlag) == 0) {
    if (if_exists == 0) {
      state.handles.Close(open.ax);
      return Fail(regs, kErrorFileExists);
    }
    if (if_exists == 1) {
      regs.ax = open.ax;
      regs.cx = 1;
      return Succeed(regs);
    }
    state.handles.Close(open.ax);
  } else if (open.ax != kErrorFileNotFound || if_missing == 0) {
    return Fail(regs, open.ax);
  }
  ServiceRegisters create{};
  create_file(create);
  if (create.flags & kCarryFlag) return Fail(regs, create.ax);
  regs.ax = create.ax;
  regs.cx = if_exists == 2 && (open.flags & kCarryFlag) == 0 ? 3 : 2;
  Succeed(regs);
}

// 41h: delete the file named at DS:DX (no wildcards). A name that does not
// parse is a path not found (3), as the DOS emulators answer; a device
// cannot be deleted (5).
void DeleteFile(KernelState& state, ServiceRegisters& regs) {
  std::string name;
  if (uint16_t error = ReadName(state, regs.ds, regs.dx, name)) return Fail(regs, error);
  ResolvedPath path;
  if (state.drives.Resolve(name, PathUse::Name, path) != 0) {
    const bool wildcard = name.find_first_of("*?") != std::string::npos;
    return Fail(regs, wildcard ? kErrorFileNotFound : kErrorPathNotFound);
  }
  DeleteAt(state, regs, path);
}

void DeleteAt(KernelState& state, ServiceRegisters& regs, const ResolvedPath& path) {
  if (path.final_name.empty() || IsDeviceName(path.final_name))
    return Fail(regs, kErrorAccessDenied);
  if (!path.entry) return Fail(regs, kErrorFileNotFound);
  if (path.entry->is_directory || path.entry->read_only) return Fail(regs, kErrorAccessDenied);
  if (uint16_t error = state.host_files.Remove(path.drive, path.HostPath())) {
    return Fail(regs, error);
  }
  Succeed(regs);
}

// 43h: 4300h: CX = the attributes of the entry named at DS:DX: 10h for a
// directory; for a file 20h (archive), plus 01h (read-only) when the host
// denies writing, or on a protected drive what the program set. 4301h: sets
// them from CX: on a writable drive read-only takes the host's write
// permission away or gives it back, and hidden, system and archive are
// accepted and not kept; on a protected drive all four are kept for the
// run. A directory's are accepted and not kept; the directory and
// volume-label bits are refused (5).
void FileAttributes(KernelState& state, ServiceRegisters& regs) {
  const uint8_t subfunction = LowByte(regs.ax);
  if (subfunction > 1) return Fail(regs, kErrorInvalidFunction);
  std::string name;
  if (uint16_t error = ReadName(state, regs.ds, regs.dx, name)) return Fail(regs, error);
  ResolvedPath path;
  if (uint16_t error = state.drives.Resolve(name, PathUse::Name, path)) return Fail(regs, error);
  if (subfunction == 0) return GetAttributesAt(regs, path);
  SetAttributesAt(state, regs, path, regs.cx);
}

void GetAttributesAt(ServiceRegisters& regs, const ResolvedPath& path) {
  const bool names_directory = path.final_name.empty();
  if (!names_directory && !path.entry) return Fail(regs, kErrorFileNotFound);
  const bool is_directory = names_directory || path.entry->is_directory;
  const uint16_t attributes = is_directory ? kAttrDirectory : path.entry->attributes;
  regs.cx = attributes;
  regs.ax = attributes;
  Succeed(regs);
}

void SetAttributesAt(KernelState& state, ServiceRegisters& regs, const ResolvedPath& path,
                     uint16_t attributes) {
  const bool names_directory = path.final_name.empty();
  if (!names_directory && !path.entry) return Fail(regs, kErrorFileNotFound);
  const bool is_directory = names_directory || path.entry->is_directory;
  if ((attributes & (kAttrVolume | kAttrDirectory)) != 0) return Fail(regs, kErrorAccessDenied);
  if (is_directory) return Succeed(regs);
  if (uint16_t error = state.host_files.SetAttributes(path.drive, path.HostPath(), *path.entry,
                                                      LowByte(attributes))) {
    return Fail(regs, error);
  }
  Succeed(regs);
}

// 56h: rename or move the file or directory named at DS:DX to the name at
// ES:DI, on the same drive (17 otherwise). The checks come in the order the
// DOS emulators make them: a device name (2), the drive, a new name that
// exists (5), then the old name (3 when its directory is missing, else 2).
void RenameFile(KernelState& state, ServiceRegisters& regs) {
  std::string old_name;
  std::string new_name;
  if (uint16_t error = ReadName(state, regs.ds, regs.dx, old_name)) return Fail(regs, error);
  if (uint16_t error = ReadName(state, regs.es, regs.di, new_name)) return Fail(regs, error);
  ResolvedPath from;
  ResolvedPath to;
  const uint16_t from_error = state.drives.Resolve(old_name, PathUse::Name, from);
  if (from_error != 0 && from_error != kErrorPathNotFound) return Fail(regs, from_error);
  if (uint16_t error = state.drives.Resolve(new_name, PathUse::Name, to)) return Fail(regs, error);
  RenameAt(state, regs, from_error, from, to);
}

void RenameAt(KernelState& state, ServiceRegisters& regs, uint16_t from_error,
              const ResolvedPath& from, const ResolvedPath& to) {
  if (IsDeviceName(from.final_name) || IsDeviceName(to.final_name)) {
    return Fail(regs, kErrorFileNotFound);
  }
  if (from_error == 0 && from.drive != to.drive) return Fail(regs, kErrorNotSameDevice);
  if (to.final_name.empty() || to.entry) return Fail(regs, kErrorAccessDenied);
  if (from_error != 0) return Fail(regs, from_error);
  if (from.final_name.empty()) return Fail(regs, kErrorAccessDenied);
  if (!from.entry) return Fail(regs, kErrorFileNotFound);
  if (uint16_t error = state.host_files.Rename(from.drive, from.HostPath(), to.HostPath())) {
    return Fail(regs, error);
  }
  Succeed(regs);
}

}  // namespace pcsim::dos
