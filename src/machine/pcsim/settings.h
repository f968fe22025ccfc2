// Settings of a simulated PC: the period machine it imitates, the host it
// plays (plain DOS or a Windows DOS box), the display adapter, the drives.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace pcsim {

namespace dos {
class DirectoryTables;
}

// A host descriptor, closed with its last owner.
class HostDescriptor {
 public:
  explicit HostDescriptor(int fd) : fd_(fd) {}
  ~HostDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  HostDescriptor(const HostDescriptor&) = delete;
  HostDescriptor& operator=(const HostDescriptor&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Simulated time is counted in clocks of the PC's timer input, 1193180 Hz;
// a timer tick (about 18.2 a second) is 65536 of them.
constexpr uint64_t kTimerHz = 1193180;
constexpr uint64_t kClocksPerTick = 65536;
constexpr uint32_t kTicksPerDay = 0x1800B0;

// What each access costs in simulated time. The defaults are the reference
// machine, DOSBox at `cycles=fixed 20000` (20,000 instructions a
// millisecond): a port access is about its I/O delay of a microsecond and
// the call around it, and an iteration of the program's empty counting
// loop (machine::SpendDelayLoop) is what it takes there, measured: with
// it, a file typed at the fast speed, which that loop paces, reaches its
// farewell screen at the same timer tick as in DOSBox and DOSBox-X. The
// viewer's click burst (400 writes to port 61h, each followed by a loop of
// 100 counts) then lasts about 13 ms.
struct AccessCosts {
  uint32_t port_access_ns = 1'500;
  uint32_t delay_loop_iteration_ns = 320;
  uint32_t memory_access_ns = 1'000;
  uint32_t bios_call_ns = 40'000;  // INT 10h, 16h, 2Fh
  uint32_t dos_call_ns = 120'000;  // INT 21h
};

enum class HostKind : uint8_t {
  PlainDos,      // DOS without long names: every 71xxh answers AX=7100h, carry set
  WindowsDosBox  // INT 2Fh AX=160Ah answers AX=0, BX=windows_version; the long-name
                 // services 7139h, 713Ah, 713Bh, 7141h, 7143h, 7147h, 7156h,
                 // 7160h, 716Ch, 71A6h and 71A7h (other 71xxh: AX=7100h, carry set)
};

enum class Adapter : uint8_t {
  Vga,  // INT 10h AX=1A00h: AL=1Ah, BL=08h
  Ega,  // INT 10h AX=1A00h not supported (AL unchanged)
};

struct DriveMapping {
  char letter;              // 'A'..'Z'
  std::string host_dir;     // absolute host directory that is the drive's root
  std::string current_dir;  // DOS current directory of the drive, "" = root,
                            // components separated by '\', no leading '\'
  // false: a protected drive, which answers the program as DOS would but
  // changes nothing on the host; true (":rw"): changes are written through.
  bool writable = false;
};

struct MachineSettings {
  AccessCosts period;
  HostKind host = HostKind::WindowsDosBox;
  uint16_t windows_version = 0x0400;
  Adapter adapter = Adapter::Vga;
  uint8_t dos_major = 7;
  uint8_t dos_minor = 10;
  // Timer ticks since midnight when the program starts (default half the
  // day: DOS shows 11:59:59.99).
  uint32_t start_ticks = kTicksPerDay / 2;
  // The video mode the program finds (INT 10h AH=00h with it before the
  // start): 3, or another text or graphics mode of the adapter.
  uint8_t start_mode = 3;
  // Long-name services (by AX: 7139h, 716Ch, ...) that answer "not
  // supported" (AX=7100h, carry set) even on a host that offers them.
  std::set<uint16_t> unsupported_services;
  std::vector<DriveMapping> drives;  // empty: C: is the host root "/", protected
  char current_drive = 'C';
  // Real-time mode sleeps to keep simulated time behind the wall clock;
  // headless mode never sleeps.
  bool real_time = false;
  // Command tail (without length byte, at most 127 characters) and the
  // program's path in the environment block.
  std::string command_tail;
  std::string program_path = "C:\\TICKWAVE.EXE";
  // The host file the kernel presents as DOS text (bare LF as CR LF, tabs
  // as spaces, its characters in code page 437: dos/text_view.h) whenever
  // the program opens it; "" for none.
  std::string text_view_file;
  // The encoding that file is read in (an iconv name); "" for UTF-8 or code
  // page 437, as its head shows.
  std::string text_view_encoding;
  // The launcher's file as the launcher opened and checked it (read-only):
  // an open of that host file (the same device and inode) reads this
  // descriptor, so the file checked is the file typed. None: opened by
  // its path, as any other file.
  std::shared_ptr<const HostDescriptor> launcher_file;
  // The alias tables of host directories that the launcher has already
  // made (dos/directory_cache.h), for the kernel to go on with; none: the
  // kernel makes its own.
  std::shared_ptr<dos::DirectoryTables> directory_tables;
};

}  // namespace pcsim
