// Full and long path names by service 7160h, and their fallbacks, which
// rebuild a path from directory searches and directory changes.
#include "program/longname/path_names.h"

#include "machine/dos_codes.h"
#include "program/longname/layer.h"
#include "program/longname/path_text.h"
#include "program/longname/paths.h"
#include "program/longname/replacements.h"
#include "program/longname/service_calls.h"
#include "program/runtime/counted_string.h"
#include "program/runtime/file_io.h"
#include "program/runtime/operations.h"

namespace longname {
namespace {

constexpr uint16_t kEveryEntry = 63;  // read-only, hidden, system, label, directory, archive
constexpr uint8_t kShortNameLength = 8;

using Fallback = CountedString (*)(const CountedString&);

// 7160h with `form` in CL: the host's answer, or `fallback` for the rest of
// the run once the host has answered "not supported".
CountedString ConvertPath(const CountedString& path, uint16_t capability, uint8_t form,
                          Fallback fallback) {
  ServiceError = 0;
  if ((CapabilityMask & capability) == 0) return fallback(path);
  LayerRegisters.cx = form;
  const FarPointer out = machine::AddressOf(path_answer, kPathAnswerSize);
  SetEsDi(LayerRegisters, out);
  const ServiceAnswer answer = CountedNameService(0x7160, path);
  if (answer.done()) {
    path_answer[kPathAnswerSize - 1] = 0;
    return ZeroToCounted(path_answer);
  }
  if (answer.not_supported()) {
    CapabilityMask &= static_cast<uint16_t>(~capability);
    return fallback(path);
  }
  ServiceError = answer.error;
  return path;
}

// Drive 1 for A, 2 for B, and so on.
uint8_t DriveNumber(char letter) { return static_cast<uint8_t>(UpperAscii(letter) - 64); }

bool NamesDrive(const CountedString& path) { return path.length >= 2 && path.text[1] == ':'; }

// The directory part made absolute: in front of a relative directory the
// current directory, in front of a drive-relative one (a letter and a colon
// followed by a name) that drive's current directory.
CountedString AbsoluteDirectory(const CountedString& dir) {
  // The positions (from 1) of the first colon and the first backslash.
  uint16_t colon = 0;
  uint16_t backslash = 0;
  for (uint16_t i = 1; i <= dir.length && (colon == 0 || backslash == 0); ++i) {
    if (colon == 0 && dir.text[i - 1] == ':') colon = i;
    if (backslash == 0 && dir.text[i - 1] == '\\') backslash = i;
  }
  if (colon == 0) {
    const CountedString current = ExpandPath(CountedString{});
    if (dir.length > 0 && dir.text[0] == '\\') {
      CountedString drive{};
      drive.Append(current.text[0]);
      drive.Append(current.text[1]);
      return Joined(drive, dir);
    }
    return Joined(current, dir);
  }
  if (backslash == 0 || backslash > 3) {
    CountedString current{};
    ::GetCurrentDir(DriveNumber(dir.text[0]), current, 255);
    CountedString rest{};
    for (uint16_t i = 3; i <= dir.length; ++i) rest.Append(dir.text[i - 1]);
    return Joined(WithBackslash(current), rest);
  }
  return dir;
}

// The directory part made absolute, each long component replaced by the
// short name that its alias pattern finds, with a backslash after each;
// short components are taken as written, without their spaces. Empty, with
// ServiceError 3, when a long component is not found.
CountedString ShortDirectoryBySearch(const CountedString& dir) {
  const CountedString absolute = AbsoluteDirectory(dir);
  CountedString found_dir{};
  uint16_t position = 1;
  while (position <= absolute.length) {
    CountedString component = CopyWithoutSpaces(NextComponent(absolute, position), 255);
    if (component.length > kShortNameLength) {
      AliasPattern(component);
      component = FindFirstMatch(Joined(found_dir, component), kEveryEntry);
      if (ServiceError != 0) {
        ServiceError = kErrorPathNotFound;
        return CountedString{};
      }
    }
    found_dir.Append(component);
    found_dir.Append('\\');
  }
  ServiceError = 0;
  return found_dir;
}

}  // namespace

CountedString FullPathName(const CountedString& path) {
  return ConvertPath(path, CapFullName, 0, FullPathByDirChange);
}

CountedString LongPathName(const CountedString& path) {
  return ConvertPath(path, CapLongName, 2, ShortPathBySearch);
}

CountedString ShortPathBySearch(const CountedString& path) {
  CountedString dir{};
  CountedString name{};
  CountedString ext{};
  SplitPath(path, dir, name, ext);
  ext = CopyWithoutSpaces(ext, 4);
  name = CopyWithoutSpaces(name, kShortNameLength + 1);
  if (name.length > kShortNameLength) AliasPattern(name);
  const CountedString found_dir = ShortDirectoryBySearch(dir);
  if (ServiceError != 0) return CountedString{};
  const CountedString entry = FindFirstMatch(Joined(Joined(found_dir, name), ext), kEveryEntry);
  if (ServiceError != 0) {
    if (ServiceError == kErrorNoMoreFiles) ServiceError = kErrorFileNotFound;
    return CountedString{};
  }
  return UpperText(Joined(found_dir, entry));
}

CountedString FullPathByDirChange(const CountedString& path) {
  // A directory part (ending in a backslash or a colon, as ExpandPath hands
  // it over) names the directory itself: its short form is entered, and no
  // entry is searched for after it.
  const bool names_directory = path.length > 0 && NamePart(path).length == 0;
  const CountedString short_path =
      names_directory ? UpperText(ShortDirectoryBySearch(path)) : ShortPathBySearch(path);
  const CountedString name = NamePart(short_path);
  const CountedString dir = DirPart(short_path);
  CountedString saved{};
  ::GetCurrentDir(0, saved, 255);

  // Entering a directory on another drive makes that drive current and
  // moves its current directory: both are put back afterwards.
  const bool other_drive =
      NamesDrive(dir) && saved.length > 0 && UpperAscii(dir.text[0]) != UpperAscii(saved.text[0]);
  CountedString saved_other{};
  if (other_drive) ::GetCurrentDir(DriveNumber(dir.text[0]), saved_other, 255);

  CountedString entered = dir;
  if (entered.length > 0 && entered.text[entered.length - 1] == '\\') --entered.length;
  const bool root = dir.length == 3 && NamesDrive(dir) && dir.text[2] == '\\';
  ::ChangeDir(root ? dir : entered);
  if (TakeIoResult() != 0) {
    if (other_drive) ::ChangeDir(saved);  // the failed change may have selected the drive
    CountedString result = entered;
    result.Append('\\');
    result.Append(name);
    return result;
  }
  const CountedString result = Joined(ExpandPath(CountedString{}), name);
  if (other_drive && saved_other.length > 0) ::ChangeDir(saved_other);
  ::ChangeDir(saved);
  return result;
}

void AliasPattern(CountedString& name) {
  name.length = kShortNameLength;
  name.text[6] = '~';
  name.text[7] = '?';
}

}  // namespace longname
