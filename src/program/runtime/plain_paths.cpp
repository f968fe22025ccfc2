// Path expansion and splitting on the plain DOS services, without long
// names: the current drive (19h) and a drive's current directory (47h).
#include "program/runtime/dos_call.h"
#include "program/runtime/drives_and_handles.h"
#include "program/runtime/file_io.h"
#include "program/runtime/path_walk.h"

using namespace runtime_detail;

namespace {

// Removes the last component from `out` (back to its backslash), never
// the drive and its colon.
void DropLastComponent(CountedString& out) {
  while (out.length > 2 && out.text[out.length - 1] != '\\') --out.length;
  if (out.length > 2) --out.length;
}

}  // namespace

// The name's own drive or the current one; the drive's current directory
// unless the rest starts at the root; all upper case; "." removed, ".."
// removing the component before it. A trailing backslash stays, and a
// result of the drive alone gets one.
CountedString PlainExpandPath(const CountedString& name) {
  uint16_t i = 0;
  char drive_letter;
  if (name.length >= 2 && name.text[1] == ':') {
    drive_letter = UpperAscii(name.text[0]);
    i = 2;
  } else {
    drive_letter = CurrentDriveLetter();
  }
  CountedString whole{};  // the rest, from its root
  if (i >= name.length || name.text[i] != '\\') {
    whole.Append('\\');
    const CountedString directory =
        CurrentDirectoryOf(static_cast<uint8_t>(drive_letter - 'A' + 1));
    if (directory.length > 0) {
      whole.Append(directory);
      whole.Append('\\');
    }
  }
  for (; i < name.length; ++i) whole.Append(name.text[i]);

  CountedString out{};
  out.Append(drive_letter);
  out.Append(':');
  uint16_t k = 1;  // past the leading backslash
  while (k <= whole.length) {
    CountedString component{};
    while (k < whole.length && whole.text[k] != '\\') component.Append(UpperAscii(whole.text[k++]));
    const bool last = k >= whole.length;
    ++k;
    if (component.Equals(".")) continue;
    if (component.Equals("..")) {
      DropLastComponent(out);
      continue;
    }
    if (component.length == 0 && !last) continue;
    out.Append('\\');
    out.Append(component);
  }
  if (out.text[out.length - 1] == ':') out.Append('\\');
  return out;
}

// The directory up to and including the last backslash or colon (at most
// 67 characters), the name up to the first dot after it (at most 8), the
// rest from that dot (at most 4).
void PlainSplitPath(const CountedString& path, CountedString& dir, CountedString& name,
                    CountedString& ext) {
  dir = CountedString{};
  name = CountedString{};
  ext = CountedString{};
  uint16_t name_start = 0;
  for (uint16_t i = 0; i < path.length; ++i) {
    if (EndsDirectory(path.text[i])) name_start = static_cast<uint16_t>(i + 1);
  }
  uint16_t i = 0;
  for (; i < name_start; ++i) {
    if (dir.length < 67) dir.Append(path.text[i]);
  }
  for (; i < path.length && path.text[i] != '.'; ++i) {
    if (name.length < 8) name.Append(path.text[i]);
  }
  for (; i < path.length; ++i) {
    if (ext.length < 4) ext.Append(path.text[i]);
  }
}
