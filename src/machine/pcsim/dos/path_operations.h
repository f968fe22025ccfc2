// The kernel's file and directory operations on a path already resolved to
// a host entry. The plain services (3Ch-43h, 56h, 39h-3Bh) and the
// long-name services (71xxh) differ in how they read a name; from the
// resolved path on they share these, so both answer alike and both obey
// the same rules for the host.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "machine/machine.h"
#include "machine/pcsim/dos/kernel_state.h"

namespace pcsim::dos {

bool HasFreeHandle(const HandleTable& handles);

// An open-mode byte (3Dh's AL): false for an access or sharing code DOS
// does not know.
bool DecodeOpenMode(uint8_t mode, Access& access, Sharing& sharing);

// What 3Ch and 3Dh do once the name is resolved; the answer goes to regs
// (AX = the handle, or carry and the error).
void CreateAt(KernelState& state, ServiceRegisters& regs, const ResolvedPath& path,
              uint16_t attributes);
void OpenAt(KernelState& state, ServiceRegisters& regs, const ResolvedPath& path, Access access,
            Sharing sharing);

// True when the resolved name is that of an existing file: not a device,
// not a directory.
bool NamesFile(const ResolvedPath& path);

// The actions of an extended open (6Ch, 716Ch): `action` is 6Ch's DL;
// `names_file` tells whether the name is that of an existing file (not a
// directory or device), which "fail if it exists" answers with 80 before
// any access or protection is looked at, as DOS does; `open_file` and
// `create_file` each make one attempt on the name and answer as 3Dh and
// 3Ch do. regs gets AX = the handle, CX = what was done (1 opened,
// 2 created, 3 truncated), or carry and the error.
void RunExtendedOpen(KernelState& state, ServiceRegisters& regs, uint8_t action,
                     const std::function<bool()>& names_file,
                     const std::function<void(ServiceRegisters&)>& open_file,
                     const std::function<void(ServiceRegisters&)>& create_file);

void DeleteAt(KernelState& state, ServiceRegisters& regs, const ResolvedPath& path);
// 4300h: CX = AX = the attributes. 4301h: sets them.
void GetAttributesAt(ServiceRegisters& regs, const ResolvedPath& path);
void SetAttributesAt(KernelState& state, ServiceRegisters& regs, const ResolvedPath& path,
                     uint16_t attributes);
// `from_error`: the resolution's answer for the old name (0 or 3).
void RenameAt(KernelState& state, ServiceRegisters& regs, uint16_t from_error,
              const ResolvedPath& from, const ResolvedPath& to);

void MakeDirectoryAt(KernelState& state, ServiceRegisters& regs, const ResolvedPath& path);
void RemoveDirectoryAt(KernelState& state, ServiceRegisters& regs, const ResolvedPath& path);
// Whether a name can name a directory to enter: not empty, not a drive
// letter alone, no separator at the end other than a root's.
bool NamesDirectoryToEnter(const std::string& name);
void ChangeDirectoryAt(KernelState& state, ServiceRegisters& regs, const ResolvedPath& path);

// The last-write time of the entry a path names, as the program sees it;
// false when the path names no entry (also a drive's root, which has none).
bool WriteTimeAt(const ResolvedPath& path, std::time_t& when);
// Sets it: on the host on a writable drive, for the rest of the run on a
// protected one; 0 or the DOS error.
uint16_t SetWriteTimeAt(KernelState& state, const ResolvedPath& path, std::time_t when);

// What the kernel knows of a file open behind a handle.
struct OpenFileFacts {
  uint16_t attributes = 0;
  std::time_t created = 0;
  std::time_t accessed = 0;
  std::time_t written = 0;
  uint64_t size = 0;
  uint32_t links = 0;
  uint64_t index = 0;  // unique per file on its drive
};
// The attributes and the write time as the program sees them (what it set
// on a protected drive). 0, or 6 for a handle that is not open or leads to
// a device.
uint16_t DescribeOpenFile(const KernelState& state, uint16_t handle, OpenFileFacts& facts);

}  // namespace pcsim::dos
