// The run-time's own directory routines on the plain DOS services: make
// (39h), remove (3Ah) and change (3Bh) a directory by a name cut to 127
// characters, and the current directory of a drive (47h).
#include "machine/dos_codes.h"
#include "program/runtime/dos_call.h"
#include "program/runtime/drives_and_handles.h"
#include "program/runtime/operations.h"

using namespace runtime_detail;

namespace {

constexpr uint16_t kDirectoryNameLimit = 127;

char directory_name[kDirectoryNameLimit + 1];
// Function 47h writes at most 64 bytes: the path without drive and
// without its leading backslash, zero-terminated.
char current_directory[64];

// A directory service on `name` cut to 127 characters; a failure's code
// goes to PendingIoResult.
void DirectoryService(uint8_t function, const CountedString& name) {
  CountedToZero(name, directory_name, kDirectoryNameLimit);
  ServiceRegisters regs{};
  regs.ax = MakeWord(function, 0);
  SetDsDx(regs, machine::AddressOf(directory_name, sizeof directory_name));
  if (!DosService(regs).done()) PendingIoResult = regs.ax;
}

}  // namespace

namespace runtime_detail {

CountedString CurrentDirectoryOf(uint8_t drive) {
  current_directory[0] = 0;
  ServiceRegisters regs{};
  regs.ax = 0x4700;
  regs.dx = drive;
  SetDsSi(regs, machine::AddressOf(current_directory, sizeof current_directory));
  if (!DosService(regs).done()) current_directory[0] = 0;
  current_directory[sizeof current_directory - 1] = 0;
  return ZeroToCounted(current_directory, 255);
}

}  // namespace runtime_detail

namespace own {

void MakeDir(const CountedString& name) { DirectoryService(0x39, name); }

void RemoveDir(const CountedString& name) { DirectoryService(0x3A, name); }

// A drive prefix selects the drive first; a drive that cannot be selected
// stops with 15. A name of the prefix alone changes only the drive.
void ChangeDir(const CountedString& name) {
  if (name.length >= 2 && name.text[1] == ':') {
    if (!SelectDrive(name.text[0])) {
      PendingIoResult = kErrorInvalidDrive;
      return;
    }
    if (name.length == 2) return;
  }
  DirectoryService(0x3B, name);
}

// Drive 0 is the current drive, 1 A, 2 B. The result is the drive letter,
// ':' and '\' followed by the path; when the service fails, the prefix
// alone. No error is reported.
void GetCurrentDir(uint8_t drive, CountedString& result, uint16_t capacity) {
  const char letter = drive == 0 ? CurrentDriveLetter() : static_cast<char>(0x40 + drive);
  CountedString full{};
  full.Append(letter);
  full.Append(':');
  full.Append('\\');
  full.Append(CurrentDirectoryOf(drive));
  if (capacity > 255) capacity = 255;
  if (full.length > capacity) full.length = static_cast<uint8_t>(capacity);
  result = full;
}

}  // namespace own
