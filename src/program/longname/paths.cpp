// Path expansion, splitting and the path search of the layer.
#include "program/longname/paths.h"

#include "machine/dos_codes.h"
#include "program/longname/layer.h"
#include "program/longname/path_names.h"
#include "program/longname/path_text.h"
#include "program/longname/replacements.h"
#include "program/runtime/counted_string.h"
#include "program/runtime/file_io.h"
#include "program/runtime/operations.h"
#include "program/runtime/path_walk.h"

namespace longname {
namespace {

constexpr uint16_t kSearchCapacity = 255;
constexpr uint16_t kDirectoryOrVolume = 0x18;  // attribute bits 10h and 08h

// The search's zero-terminated copies and its candidate, each 255
// characters and a zero byte.
char search_name[kSearchCapacity + 1];
char search_list[kSearchCapacity + 1];
char search_candidate[kSearchCapacity + 1];

// A nested operation whose service answered "not supported" leaves that
// answer in the shared block (the carry set, AX = 7100h), whichever
// implementation completed it: the run-time's own does not touch the block.
bool NestedCallUnsupported() {
  return (LayerRegisters.flags & kCarryFlag) != 0 && LayerRegisters.ax == kNotSupported;
}

CountedString GiveUpExpansion(const CountedString& name) {
  CapabilityMask &= static_cast<uint16_t>(~CapExpandPath);
  return PlainExpandPath(name);
}

}  // namespace

CountedString ExpandPath(const CountedString& name) {
  if ((CapabilityMask & CapExpandPath) == 0) return PlainExpandPath(name);
  CountedString directory = DirPart(name);
  if (directory.length == 0) {
    ::GetCurrentDir(0, directory, 255);  // left empty when it fails
    if (NestedCallUnsupported()) return GiveUpExpansion(name);
    return Joined(WithBackslash(directory), name);
  }
  // The full-name service's answer is read as FullPathName gets it (it
  // clears its bit then), not from the register block afterwards: its
  // fallback's own calls have overwritten the block by the time it returns.
  const bool full_name_from_host = (CapabilityMask & CapFullName) != 0;
  directory = FullPathName(directory);
  if (full_name_from_host && (CapabilityMask & CapFullName) == 0) return GiveUpExpansion(name);
  return Joined(WithBackslash(directory), NamePart(name));
}

void SplitPath(const CountedString& path, CountedString& dir, CountedString& name,
               CountedString& ext) {
  if ((CapabilityMask & CapSplitPath) == 0) {
    PlainSplitPath(path, dir, name, ext);
    return;
  }
  // Copied first: a caller may pass the path as one of the outputs.
  const CountedString whole = path;
  dir = CountedString{};
  name = CountedString{};
  ext = CountedString{};
  uint16_t last = whole.length;  // the name runs up to here
  for (uint16_t i = whole.length; i >= 1; --i) {
    const char c = whole.text[i - 1];
    if (c == '.' && ext.length == 0) {
      for (uint16_t k = i; k <= last; ++k) ext.Append(whole.text[k - 1]);
      last = static_cast<uint16_t>(i - 1);
    } else if (c == '\\' || c == ':') {
      for (uint16_t k = i + 1; k <= last; ++k) name.Append(whole.text[k - 1]);
      for (uint16_t k = 1; k <= i; ++k) dir.Append(whole.text[k - 1]);
      return;
    }
  }
  for (uint16_t k = 1; k <= last; ++k) name.Append(whole.text[k - 1]);
}

CountedString SearchPath(const CountedString& name, const CountedString& dir_list) {
  ServiceError = 0;
  CountedToZero(name, search_name);
  CountedToZero(dir_list, search_list);
  if (!SearchDirList(search_list, search_name, kSearchCapacity, search_candidate)) {
    return hand_back::SearchPath(name, dir_list);
  }
  return ZeroToCounted(search_candidate);
}

bool SearchDirList(const char* list, const char* name, uint16_t capacity, char* buffer) {
  uint16_t length = 0;  // the candidate starts empty: the name by itself
  for (;;) {
    for (uint16_t i = 0; name[i] != 0 && length < capacity; ++i) buffer[length++] = name[i];
    buffer[length] = 0;

    LayerRegisters = ServiceRegisters{};
    LayerRegisters.ax = 0x7143;  // BL 0: get attributes
    const FarPointer candidate = machine::AddressOf(buffer, static_cast<uint16_t>(capacity + 1));
    SetDsDx(LayerRegisters, candidate);
    const ServiceAnswer answer = DosService(LayerRegisters);
    if (answer.done() && (LayerRegisters.cx & kDirectoryOrVolume) == 0) return true;
    // A host that does not know the service, or hands the request back
    // unchanged (AX still 7143h, whatever the carry), cannot tell a match
    // from none.
    if (answer.not_supported() || LayerRegisters.ax == 0x7143) return false;

    if (*list == 0) {
      buffer[0] = 0;
      return true;
    }
    list = NextListEntry(list, buffer, capacity, length);
  }
}

}  // namespace longname
