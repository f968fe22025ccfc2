// Making, removing, entering and reporting directories by long names
// (7139h, 713Ah, 713Bh, 7147h). They report through PendingIoResult.
#include "machine/dos_codes.h"
#include "program/longname/layer.h"
#include "program/longname/replacements.h"
#include "program/longname/service_calls.h"
#include "program/runtime/drives_and_handles.h"

namespace longname {

namespace {

constexpr uint16_t kDrivePrefixLength = 3;  // letter, ':', '\'

// A directory name handed to a service, zero-terminated: all 255
// characters of a CountedString fit with the zero byte.
char directory_name[kServiceNameSize];

// The service on the name.
ServiceAnswer DirectoryService(uint16_t function) {
  const FarPointer name = machine::AddressOf(directory_name, sizeof directory_name);
  LayerRegisters.ax = function;
  SetDsDx(LayerRegisters, name);
  return DosService(LayerRegisters);
}

}  // namespace

void MakeDir(const CountedString& name) {
  CountedToZero(name, directory_name);
  PendingIoResult = 0;
  const ServiceAnswer answer = DirectoryService(0x7139);
  if (answer.not_supported()) return hand_back::MakeDir(name);
  PendingIoResult = answer.error;
}

void RemoveDir(const CountedString& name) {
  CountedToZero(name, directory_name);
  PendingIoResult = 0;
  const ServiceAnswer answer = DirectoryService(0x713A);
  if (answer.not_supported()) return hand_back::RemoveDir(name);
  PendingIoResult = answer.error;
}

// A drive prefix selects the drive first (15 when it cannot be made
// current); a name of the prefix alone changes only the drive. Otherwise
// the service gets the whole name, prefix included, and its error
// replaces a 15. The drive stays selected when the change then fails.
void ChangeDir(const CountedString& name) {
  CountedToZero(name, directory_name);
  PendingIoResult = 0;
  if (name.length >= 2 && name.text[1] == ':') {
    if (!SelectDrive(name.text[0])) PendingIoResult = kErrorInvalidDrive;
    if (name.length == 2) return;
  }
  const ServiceAnswer answer = DirectoryService(0x713B);
  if (answer.not_supported()) {
    // The run-time's routine repeats the drive selection and reports it.
    PendingIoResult = 0;
    return hand_back::ChangeDir(name);
  }
  if (answer.failed()) PendingIoResult = answer.error;
}

// Drive 0 is the current drive, 1 A, 2 B. The result is the drive letter,
// ':' and '\' followed by the long path, at most `capacity` characters.
// On failure the result is left as it was. The service writes into the
// path answer area after the drive prefix.
void GetCurrentDir(uint8_t drive, CountedString& result, uint16_t capacity) {
  PendingIoResult = 0;
  char* const current_directory = path_answer;
  current_directory[0] = drive == 0 ? CurrentDriveLetter() : static_cast<char>(0x40 + drive);
  current_directory[1] = ':';
  current_directory[2] = '\\';
  const FarPointer area = machine::AddressOf(current_directory + kDrivePrefixLength,
                                             kPathAnswerSize - kDrivePrefixLength);
  LayerRegisters.ax = 0x7147;
  LayerRegisters.dx = drive;
  SetDsSi(LayerRegisters, area);
  const ServiceAnswer answer = DosService(LayerRegisters);
  if (answer.not_supported()) return hand_back::GetCurrentDir(drive, result, capacity);
  if (answer.failed()) {
    PendingIoResult = answer.error;
    return;
  }
  current_directory[kPathAnswerSize - 1] = 0;
  result = ZeroToCounted(current_directory, capacity);
}

}  // namespace longname
