// Drive and directory services: select and get the drive, make, remove and
// change directories, report the current directory.
#include <cstring>

#include "machine/pcsim/dos/dos_errors.h"
#include "machine/pcsim/dos/kernel_state.h"
#include "machine/pcsim/dos/path_operations.h"
#include "machine/pcsim/machine.h"
#include "machine/pcsim/memory.h"

namespace pcsim::dos {

namespace {

// The longest current directory DOS keeps: 47h's 64-byte answer with its
// terminating zero.
constexpr size_t kLongestCurrentDir = 63;

std::string JoinDosPath(const std::vector<std::string>& components) {
  std::string path;
  for (const std::string& c : components) path += (path.empty() ? "" : "\\") + c;
  return path;
}

// The directory a resolved path names: the parent itself when the final
// name is empty, else the final entry, which must be a directory.
bool TargetDirectory(const ResolvedPath& path, std::vector<std::string>& components) {
  components = path.parent;
  if (path.final_name.empty()) return true;
  if (!path.entry || !path.entry->is_directory) return false;
  components.push_back(path.entry->short_name);
  return true;
}

}  // namespace

// 0Eh: select drive DL (0 = A) when it exists; AL = the number of drive
// letters (26, LASTDRIVE=Z), whether or not the drive was selected.
void SelectDrive(KernelState& state, ServiceRegisters& regs) {
  state.drives.SelectDrive(LowByte(regs.dx));
  SetLowByte(regs.ax, kDriveCount);
}

// 19h: AL = the current drive (0 = A).
void GetCurrentDrive(KernelState& state, ServiceRegisters& regs) {
  SetLowByte(regs.ax, state.drives.current_drive());
}

// 39h: make the directory named at DS:DX (stored under its 8.3 name). An
// empty name, or one that ends in a separator, names no new directory (3);
// an entry of that name that exists already, 5.
void MakeDirectory(KernelState& state, ServiceRegisters& regs) {
  std::string name;
  if (uint16_t error = ReadName(state, regs.ds, regs.dx, name)) return Fail(regs, error);
  if (name.empty() || name.back() == '\\' || name.back() == '/')
    return Fail(regs, kErrorPathNotFound);
  ResolvedPath path;
  if (uint16_t error = state.drives.Resolve(name, PathUse::Name, path)) return Fail(regs, error);
  MakeDirectoryAt(state, regs, path);
}

void MakeDirectoryAt(KernelState& state, ServiceRegisters& regs, const ResolvedPath& path) {
  if (path.final_name.empty() || path.entry || IsDeviceName(path.final_name)) {
    return Fail(regs, kErrorAccessDenied);
  }
  if (uint16_t error = state.host_files.MakeDirectory(path.drive, path.HostPath())) {
    return Fail(regs, error);
  }
  Succeed(regs);
}

// 3Ah: remove the empty directory named at DS:DX; never a drive's current
// directory (16).
void RemoveDirectory(KernelState& state, ServiceRegisters& regs) {
  std::string name;
  if (uint16_t error = ReadName(state, regs.ds, regs.dx, name)) return Fail(regs, error);
  ResolvedPath path;
  if (uint16_t error = state.drives.Resolve(name, PathUse::Name, path)) return Fail(regs, error);
  RemoveDirectoryAt(state, regs, path);
}

void RemoveDirectoryAt(KernelState& state, ServiceRegisters& regs, const ResolvedPath& path) {
  std::vector<std::string> target;
  if (!TargetDirectory(path, target)) return Fail(regs, kErrorPathNotFound);
  if (target == state.drives.CurrentDir(path.drive))
    return Fail(regs, kErrorRemoveCurrentDirectory);
  if (target.empty()) return Fail(regs, kErrorAccessDenied);  // a drive's root
  if (uint16_t error = state.host_files.RemoveDirectory(path.drive, path.HostPath())) {
    return Fail(regs, error);
  }
  Succeed(regs);
}

// 3Bh: make the directory named at DS:DX the current directory of its
// drive (the current drive stays). A name that ends in a separator, other
// than a root, names no directory, nor does a drive letter alone.
void ChangeDirectory(KernelState& state, ServiceRegisters& regs) {
  std::string name;
  if (uint16_t error = ReadName(state, regs.ds, regs.dx, name)) return Fail(regs, error);
  if (!NamesDirectoryToEnter(name)) return Fail(regs, kErrorPathNotFound);
  ResolvedPath path;
  if (uint16_t error = state.drives.Resolve(name, PathUse::Name, path)) return Fail(regs, error);
  ChangeDirectoryAt(state, regs, path);
}

bool NamesDirectoryToEnter(const std::string& name) {
  if (name.empty() || (name.size() == 2 && name[1] == ':')) return false;
  const bool root_only =
      name == "\\" || name == "/" ||
      (name.size() == 3 && name[1] == ':' && (name[2] == '\\' || name[2] == '/'));
  return !(name.size() > 1 && (name.back() == '\\' || name.back() == '/') && !root_only);
}

void ChangeDirectoryAt(KernelState& state, ServiceRegisters& regs, const ResolvedPath& path) {
  std::vector<std::string> target;
  if (!TargetDirectory(path, target)) return Fail(regs, kErrorPathNotFound);
  if (JoinDosPath(target).size() > kLongestCurrentDir) return Fail(regs, kErrorPathNotFound);
  state.drives.SetCurrentDir(path.drive, std::move(target));
  Succeed(regs);
}

// 47h: the current directory of drive DL (0 = current, 1 = A) to DS:SI,
// without drive and leading backslash, zero-terminated; AX = 0100h.
void GetCurrentDirectory(KernelState& state, ServiceRegisters& regs) {
  const uint8_t dl = LowByte(regs.dx);
  const uint8_t drive = dl == 0 ? state.drives.current_drive() : static_cast<uint8_t>(dl - 1);
  if (dl > kDriveCount || !state.drives.IsMapped(drive)) return Fail(regs, kErrorInvalidDrive);
  std::string path = JoinDosPath(state.drives.CurrentDir(drive)).substr(0, kLongestCurrentDir);
  uint8_t* out =
      state.machine.memory().Resolve(regs.ds, regs.si, static_cast<uint32_t>(path.size() + 1));
  if (out == nullptr) return Fail(regs, kErrorBadAddress);
  std::memcpy(out, path.c_str(), path.size() + 1);
  regs.ax = 0x0100;
  Succeed(regs);
}

}  // namespace pcsim::dos
