// The long-name services that convert and report: path names (7160h),
// file information by handle (71A6h) and the conversion between file times
// and DOS times (71A7h). See long_name_services.cpp for the dispatch.
//
// A file time counts 100-nanosecond units since 1 January 1601, UTC; the
// DOS date and time are local, as the kernel keeps file times.
#include <algorithm>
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

constexpr uint64_t kFileTimeUnitsPerSecond = 10'000'000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kFileTimeEpochOffsetS = 11'644'473'600;
// The 71A6h record, as BY_HANDLE_FILE_INFORMATION lays it out.
constexpr uint32_t kFileInfoSize = 52;
// The volume serial number the drives report (DOSBox-X's).
constexpr uint32_t kVolumeSerial = 0x1234;

uint64_t ToFileTime(std::time_t when) {
  const int64_t seconds = static_cast<int64_t>(when) + kFileTimeEpochOffsetS;
  return seconds < 0 ? 0 : static_cast<uint64_t>(seconds) * kFileTimeUnitsPerSecond;
}

void PutDword(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutQword(uint8_t* p, uint64_t v) {
  PutDword(p, static_cast<uint32_t>(v & 0xFFFFFFFF));
  PutDword(p + 4, static_cast<uint32_t>(v >> 32));
}
uint64_t GetQword(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void WriteAnswer(KernelState& state, ServiceRegisters& regs, const std::string& text) {
  uint8_t* out =
      state.machine.memory().Resolve(regs.es, regs.di, static_cast<uint32_t>(text.size() + 1));
  if (out == nullptr) return Fail(regs, kErrorBadAddress);
  std::copy(text.c_str(), text.c_str() + text.size() + 1, out);
  regs.ax = 0;
  Succeed(regs);
}

std::string ShortForm(const ResolvedPath& path) {
  return std::string(1, static_cast<char>('A' + path.drive)) + ":\\" + path.DosPath();
}

std::string LongForm(KernelState& state, const ResolvedPath& path) {
  std::vector<std::string> components = path.parent;
  if (!path.final_name.empty()) components.push_back(path.final_name);
  return std::string(1, static_cast<char>('A' + path.drive)) + ":\\" +
         LongDirectoryPath(state.drives, state.directories, path.drive, components);
}

}  // namespace

// 7160h: a path name of the name at DS:SI to ES:DI (zero-terminated, at
// most 259 characters and the zero), by CL:
// 0 the full path as DOS spells it: the current directory (in short
//   names) before a relative path, "." and ".." resolved, upper case,
//   long names left long; the entry need not exist.
// 1 the short path of an existing entry; 2 its long path (host names in
//   their own case, short names where a host name cannot be a long name).
//   A missing entry is 2, a missing directory on the way 3, as the other
//   services answer them (DOSBox-X answers 2 for both), and the buffer at
//   ES:DI is left as it was.
// CH (how a SUBST drive is shown) changes nothing: there are none. Other
// values of CL: error 1. AX = 0 on success.
void LongPathName(KernelState& state, ServiceRegisters& regs) {
  const uint8_t form = LowByte(regs.cx);
  if (form > 2) return Fail(regs, kErrorInvalidFunction);
  std::string name;
  if (uint16_t error = ReadLongName(state, regs.ds, regs.si, name)) return Fail(regs, error);
  if (form == 0) {
    std::string full;
    if (uint16_t error = SpellFullPath(state.drives, name, full)) return Fail(regs, error);
    return WriteAnswer(state, regs, full);
  }
  LongPath path;
  if (uint16_t error = ResolveLongPath(state.drives, state.directories, name, path))
    return Fail(regs, error);
  const ResolvedPath& resolved = path.resolved;
  if (!resolved.final_name.empty() && !resolved.entry) return Fail(regs, kErrorFileNotFound);
  WriteAnswer(state, regs, form == 1 ? ShortForm(resolved) : LongForm(state, resolved));
}

// 71A6h: the 52-byte record of the file open behind handle BX to DS:DX:
//   00h attributes (32 bits)        04h creation time (file time)
//   0Ch last-access time            14h last-write time
//   1Ch volume serial number        20h size, high 32 bits
//   24h size, low 32 bits           28h number of links
//   2Ch file index, high 32 bits    30h file index, low 32 bits
// A handle that is not open, or leads to a device, is 6. AX = 0.
void LongFileInfoByHandle(KernelState& state, ServiceRegisters& regs) {
  OpenFileFacts facts;
  if (uint16_t error = DescribeOpenFile(state, regs.bx, facts)) return Fail(regs, error);
  uint8_t* out = state.machine.memory().Resolve(regs.ds, regs.dx, kFileInfoSize);
  if (out == nullptr) return Fail(regs, kErrorBadAddress);
  PutDword(out + 0x00, facts.attributes);
  PutQword(out + 0x04, ToFileTime(facts.created));
  PutQword(out + 0x0C, ToFileTime(facts.accessed));
  PutQword(out + 0x14, ToFileTime(facts.written));
  PutDword(out + 0x1C, kVolumeSerial);
  PutDword(out + 0x20, static_cast<uint32_t>(facts.size >> 32));
  PutDword(out + 0x24, static_cast<uint32_t>(facts.size & 0xFFFFFFFF));
  PutDword(out + 0x28, facts.links);
  PutDword(out + 0x2C, static_cast<uint32_t>(facts.index >> 32));
  PutDword(out + 0x30, static_cast<uint32_t>(facts.index & 0xFFFFFFFF));
  regs.ax = 0;
  Succeed(regs);
}

// 71A7h: BL = 0: the file time at DS:SI to CX = the DOS time, DX = the
// date, BH = the hundredths past the even second in CX (0-199). BL = 1:
// CX, DX and BH to the file time at ES:DI. Times before 1980 read as
// 1 January 1980, after 2107 as the last time DOS can pack. Other values
// of BL: error 1. AX = 0.
void LongTimeConversion(KernelState& state, ServiceRegisters& regs) {
  const uint8_t direction = LowByte(regs.bx);
  if (direction > 1) return Fail(regs, kErrorInvalidFunction);
  Memory& memory = state.machine.memory();
  if (direction == 0) {
    const uint8_t* in = memory.Resolve(regs.ds, regs.si, 8);
    if (in == nullptr) return Fail(regs, kErrorBadAddress);
    const uint64_t file_time = GetQword(in);
    const int64_t seconds =
        static_cast<int64_t>(file_time / kFileTimeUnitsPerSecond) - kFileTimeEpochOffsetS;
    const uint64_t fraction = file_time % kFileTimeUnitsPerSecond;
    const PackedDateTime packed = PackDateTime(static_cast<std::time_t>(seconds));
    // The packed time keeps even seconds; BH carries the odd one.
    const auto hundredths = static_cast<uint8_t>((seconds & 1) * 100 + fraction / 100'000);
    regs.cx = packed.time;
    regs.dx = packed.date;
    SetHighByte(regs.bx, hundredths);
    regs.ax = 0;
    return Succeed(regs);
  }
  uint8_t* out = memory.Resolve(regs.es, regs.di, 8);
  if (out == nullptr) return Fail(regs, kErrorBadAddress);
  const uint8_t hundredths = std::min<uint8_t>(HighByte(regs.bx), 199);
  PutQword(out, ToFileTime(UnpackDateTime({regs.dx, regs.cx})) + hundredths * 100'000ULL);
  regs.ax = 0;
  Succeed(regs);
}

}  // namespace pcsim::dos
