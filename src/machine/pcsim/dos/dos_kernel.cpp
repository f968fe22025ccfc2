// INT 21h: the dispatch to the kernel's services, and program end.
//
// A function this kernel does not provide is answered as DOS answers one it
// does not know: AL = 0, every other register and the flags as they were.
// The long-name functions (AH = 71h) are offered on the Windows host kind
// (long_name_services.cpp); on plain DOS, and for those the settings list
// as unsupported, they answer "not supported", carry set and AX = 7100h.
//
// A drive changes nothing on the host unless it was mapped writable:
// HostFiles (dos/host_files.h) is the one gate between the services and the
// host's files, and says what each kind of drive lets through.
//
// Where DOS versions answer differently, the kernel answers as MS-DOS 7
// with SHARE loaded and as the DOS emulators do:
// - 0Eh gives AL = 26 (LASTDRIVE=Z).
// - The console is read key by key with echo, as the emulators read it
//   (MS-DOS collects a whole line first).
// - Opens whose sharing modes clash answer 32 (the emulators do not check
//   sharing at all).
// - Paths: spaces inside a path are skipped; a second dot in a name is 2
//   (3 in a directory); paths of 80 characters or more are 3; an unknown
//   drive in a path is 3, in 47h 15.
// - A search that matches nothing, or a pattern that ends in a backslash,
//   is 18; the drives have no volume label.
// - File times are the host's modification times in local time.
// - 4400h for a file: bit 6 set until the first write (MS-DOS; the
//   emulators always report it clear).
// - 39h on an existing file is 5 (MS-DOS; the emulators answer 3).
// - A seek before the start of a file wraps to a large position (MS-DOS;
//   the emulators move to the end); reading a write-only handle or writing
//   a read-only one is 5 (MS-DOS; the emulators allow it).
// - 4300h in a missing directory is 3 (MS-DOS; the emulators answer 2).
// - A pointer that reaches no registered buffer is 9.
#include "machine/pcsim/dos/dos_kernel.h"

#include "machine/machine.h"
#include "machine/pcsim/clock.h"
#include "machine/pcsim/dos/dos_errors.h"
#include "machine/pcsim/dos/kernel_state.h"
#include "machine/pcsim/machine.h"
#include "machine/pcsim/memory.h"

namespace pcsim {

namespace dos {

KernelState::KernelState(Machine& m)
    : machine(m),
      directories(kept, m.settings().directory_tables),
      drives(m.settings(), directories),
      host_files(drives, directories, kept, m.settings().launcher_file),
      dta{0x0080, kPrefixSegment} {}

}  // namespace dos

DosKernel::DosKernel(Machine& machine)
    : machine_(machine), state_(std::make_unique<dos::KernelState>(machine)) {}
DosKernel::~DosKernel() = default;

void DosKernel::Int21(ServiceRegisters& regs) {
  using namespace dos;
  KernelState& s = *state_;
  switch (HighByte(regs.ax)) {
    case 0x00: machine_.ExitProgram(0);
    case 0x01:
    case 0x02:
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x0B: return ConsoleServices(s, regs);
    case 0x0E: return SelectDrive(s, regs);
    case 0x19: return GetCurrentDrive(s, regs);
    case 0x1A: return SetDta(s, regs);
    case 0x25: return SetVector(s, regs);
    case 0x2C: return GetTime(s, regs);
    case 0x2F: return GetDta(s, regs);
    case 0x30: return GetVersion(s, regs);
    case 0x35: return GetVector(s, regs);
    case 0x39: return MakeDirectory(s, regs);
    case 0x3A: return RemoveDirectory(s, regs);
    case 0x3B: return ChangeDirectory(s, regs);
    case 0x3C: return CreateFile(s, regs);
    case 0x3D: return OpenFileHandle(s, regs);
    case 0x3E: return CloseFile(s, regs);
    case 0x3F: return ReadFile(s, regs);
    case 0x40: return WriteFile(s, regs);
    case 0x41: return DeleteFile(s, regs);
    case 0x42: return SeekFile(s, regs);
    case 0x43: return FileAttributes(s, regs);
    case 0x44: return DeviceControl(s, regs);
    case 0x47: return GetCurrentDirectory(s, regs);
    case 0x4C: machine_.ExitProgram(LowByte(regs.ax));
    case 0x4E: return FindFirst(s, regs);
    case 0x4F: return FindNext(s, regs);
    case 0x56: return RenameFile(s, regs);
    case 0x57: return FileDateTime(s, regs);
    case 0x6C: return ExtendedOpen(s, regs);
    case 0x71: return LongNameServices(s, regs);
    default: SetLowByte(regs.ax, 0); return;
  }
}

}  // namespace pcsim
