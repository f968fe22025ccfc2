// Everything the DOS kernel keeps between calls, and the service routines
// that work on it. One routine per DOS function, grouped in files by
// concern (console_services, handle_services, name_services,
// directory_services, find_services, system_services, and for the
// long-name functions long_name_services and long_name_info_services);
// dos_kernel.cpp dispatches INT 21h to them, README.md has the table.
// ReadName and the character devices are in devices.cpp.
//
// Services find host entries through `drives` (path resolution, over the
// alias tables that `directories` keeps) and reach host files only through
// `host_files`, which decides for every drive what may change on the host
// (host_files.h). A service that looks entries up itself (by host name, or
// walking a directory) takes the table from `directories.Table(dir)`, never
// from an AliasTable of its own, and hands an entry on only after
// `directories.Refresh(dir, entry)`, which gives its current size, time and
// attributes as the program set them on a protected drive.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/pcsim/dos/directory_cache.h"
#include "machine/pcsim/dos/drives.h"
#include "machine/pcsim/dos/handles.h"
#include "machine/pcsim/dos/host_files.h"
#include "machine/pcsim/dos/kept_changes.h"

namespace pcsim {
class Machine;
}

namespace pcsim::dos {

// Directories of searches in progress, named by the id that find first
// leaves in the search state of the DTA; the oldest are forgotten first.
struct SearchedDirectory {
  std::string host_dir;
  bool below_root = false;  // holds "." and ".."
};

class SearchTable {
 public:
  uint32_t Start(SearchedDirectory directory);
  const SearchedDirectory* Find(uint32_t id) const;

 private:
  static constexpr size_t kKept = 64;
  std::map<uint32_t, SearchedDirectory> searches_;
  uint32_t next_id_ = 1;
};

struct KernelState {
  explicit KernelState(Machine& machine);

  Machine& machine;
  KeptChanges kept;  // before the members that refer to it
  DirectoryCache directories;
  DriveTable drives;
  HostFiles host_files;
  HandleTable handles;
  FarPointer dta;
  SearchTable searches;
  uint8_t pending_scan_code = 0;  // of an extended key whose 0 was read
};

// Reads the zero-terminated name at seg:off (at most 255 characters): 0,
// or the error to answer (an unreachable pointer, or a name that runs on).
uint16_t ReadName(KernelState& state, uint16_t segment, uint16_t offset, std::string& out);

// Character devices: the console (input from the keyboard, output through
// the BIOS teletype), AUX, PRN and NUL.
uint16_t ReadConsole(KernelState& state, uint8_t* buffer, uint16_t count, bool echo);
uint16_t ReadDevice(KernelState& state, OpenFile& file, uint8_t* buffer, uint16_t count);
uint16_t WriteDevice(KernelState& state, OpenFile& file, const uint8_t* buffer, uint16_t count);

// The device a name reserves: CON, AUX, PRN, NUL, CLOCK$, COM1-COM4 and
// LPT1-LPT3, whatever the extension (and, since the services ask with the
// final name alone, in every directory); nullopt for any other name.
std::optional<DeviceKind> DeviceByName(const std::string& short_name);
bool IsDeviceName(const std::string& short_name);

// The size of the pipe's file (OpenFile::stream) for a reader at the
// handle's position: what has arrived (as the text view reads it, when
// there is one), and once the pipe has ended its final size. While the
// reader has come to the end of what has arrived and more may come, it
// waits in simulated time, tick by tick (a live run sleeps, keys come in,
// the screen is drawn), taking in what arrives. A pipe refused on the way
// (stream_file.h) ends the run. stream_services.cpp.
uint64_t StreamSize(KernelState& state, OpenFile& file);

// INT 21h functions, by the AH (and AL) that selects them.
void ConsoleServices(KernelState& state, ServiceRegisters& regs);      // 01h-0Bh
void SelectDrive(KernelState& state, ServiceRegisters& regs);          // 0Eh
void GetCurrentDrive(KernelState& state, ServiceRegisters& regs);      // 19h
void SetDta(KernelState& state, ServiceRegisters& regs);               // 1Ah
void SetVector(KernelState& state, ServiceRegisters& regs);            // 25h
void GetTime(KernelState& state, ServiceRegisters& regs);              // 2Ch
void GetDta(KernelState& state, ServiceRegisters& regs);               // 2Fh
void GetVersion(KernelState& state, ServiceRegisters& regs);           // 30h
void GetVector(KernelState& state, ServiceRegisters& regs);            // 35h
void MakeDirectory(KernelState& state, ServiceRegisters& regs);        // 39h
void RemoveDirectory(KernelState& state, ServiceRegisters& regs);      // 3Ah
void ChangeDirectory(KernelState& state, ServiceRegisters& regs);      // 3Bh
void CreateFile(KernelState& state, ServiceRegisters& regs);           // 3Ch
void OpenFileHandle(KernelState& state, ServiceRegisters& regs);       // 3Dh
void CloseFile(KernelState& state, ServiceRegisters& regs);            // 3Eh
void ReadFile(KernelState& state, ServiceRegisters& regs);             // 3Fh
void WriteFile(KernelState& state, ServiceRegisters& regs);            // 40h
void DeleteFile(KernelState& state, ServiceRegisters& regs);           // 41h
void SeekFile(KernelState& state, ServiceRegisters& regs);             // 42h
void FileAttributes(KernelState& state, ServiceRegisters& regs);       // 43h
void DeviceControl(KernelState& state, ServiceRegisters& regs);        // 44h
void GetCurrentDirectory(KernelState& state, ServiceRegisters& regs);  // 47h
void FindFirst(KernelState& state, ServiceRegisters& regs);            // 4Eh
void FindNext(KernelState& state, ServiceRegisters& regs);             // 4Fh
void RenameFile(KernelState& state, ServiceRegisters& regs);           // 56h
void FileDateTime(KernelState& state, ServiceRegisters& regs);         // 57h
void ExtendedOpen(KernelState& state, ServiceRegisters& regs);         // 6Ch
// The long-name functions (long_name_services.cpp dispatches them).
void LongNameServices(KernelState& state, ServiceRegisters& regs);      // 71xxh
void LongPathName(KernelState& state, ServiceRegisters& regs);          // 7160h
void LongFileInfoByHandle(KernelState& state, ServiceRegisters& regs);  // 71A6h
void LongTimeConversion(KernelState& state, ServiceRegisters& regs);    // 71A7h

}  // namespace pcsim::dos
