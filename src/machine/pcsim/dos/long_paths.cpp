/*
 * Reads and writes DOS paths in long-name form. SplitLongPath takes a path apart by its text
 * alone. SpellFullPath prints that result, while ResolveLongPath walks it down the host tree,
 * matching one component at a time and carrying a host path along with the short names.
 * LongDirectoryPath goes the other way, from short components to long names. No state is kept
 * here: the current directories come from the DriveTable and the listings from the DirectoryCache,
 * both passed in by the caller.
 */
#include "machine/pcsim/dos/long_paths.h"

#include <sys/stat.h>

#include <optional>

#include "machine/pcsim/dos/dos_errors.h"
#include "machine/pcsim/dos/kernel_state.h"
#include "machine/pcsim/dos/names.h"
#include "machine/pcsim/machine.h"
#include "machine/pcsim/memory.h"

namespace pcsim::dos {

namespace {

// The longest name a long-name service reads: a full path of 260 bytes
// with its terminating zero.
constexpr uint32_t kLongestLongName = 259;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// stat follows symbolic links, so a link to a directory counts as one; a failing stat counts as no
// directory.
bool IsHostDirectory(const std::string& host) {
  struct stat st {};
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CanBeLongName(std::string_view host_name) {
  for (char c : host_name) {
    if (!IsLongNameChar(c)) return false;
  }
  return !host_name.empty();
}

// A path taken apart without looking at the host: the drive, and the
// components from the root ("." and ".." resolved; those of the current
// directory are short names, the others as written).
struct LexicalPath {
  uint8_t drive = 0;
  std::vector<std::string> components;
  bool names_directory = true;  // no final name: a root, a trailing separator, a final "."
};

// Works from left to right on a component stack that starts empty for a rooted path, else as the
// drive's current directory. With GAMES\DOOM current on C, "C:..\A.TXT" starts as GAMES, DOOM,
// loses DOOM and ends as GAMES, A.TXT.
uint16_t SplitLongPath(const DriveTable& drives, std::string_view path, bool allow_wildcards,
                       LexicalPath& out) {
  out = LexicalPath{};
  if (path.empty() || path.front() == ' ') return kErrorFileNotFound;
  uint8_t drive = drives.current_drive();
  if (path.size() >= 2 && path[1] == ':') {
    const char letter = UpperAscii(path[0]);
    if (letter < 'A' || letter > 'Z') return kErrorPathNotFound;
    drive = static_cast<uint8_t>(letter - 'A');
    path.remove_prefix(2);
  }
  if (!drives.IsMapped(drive)) return kErrorPathNotFound;
  out.drive = drive;
  if (!path.empty() && IsSeparator(path.front())) {
    path.remove_prefix(1);
  } else {
    out.components = drives.CurrentDir(drive);
  }
  size_t start = 0;
  while (start <= path.size() && !path.empty()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view part = path.substr(start, end - start);
    const bool last = end >= path.size();
    start = end + 1;
    // Assumed anew for each part and cleared only by an ordinary name, so "A\" and "A\.." both end
    // up naming a directory.
    out.names_directory = true;
    if (part.empty()) {
      // Only one leading separator was removed above, so a path that begins with two is refused
      // here as well.
      if (!last) return kErrorPathNotFound;  // two separators in a row
      break;                                 // a trailing separator
    }
    if (part.find_first_not_of('.') == std::string_view::npos) {
      // "." stays, ".." climbs one level, "..." two, and so on.
      for (size_t up = 1; up < part.size() && !out.components.empty(); ++up) {
        // Climbing stops at the root without an error: with one component left, "..." removes just
        // that one.
        out.components.pop_back();
      }
      if (last) break;
      continue;
    }
    for (char c : part) {
      if (IsLongNameChar(c)) continue;
      if (IsWildcard(c) && allow_wildcards) continue;
      // The first character that cannot stand decides: a wildcard in the last part is 2, anything
      // else, or a wildcard further up, is 3.
      return IsWildcard(c) && last ? kErrorFileNotFound : kErrorPathNotFound;
    }
    out.components.emplace_back(part);
    out.names_directory = false;
    if (last) break;
  }
  return 0;
}

}  // namespace

// A host match that is turned down does not end the search, as the same text may still be the
// alias of an entry.
const DirectoryEntry* FindLongOrShort(const AliasTable& table, std::string_view name) {
  const DirectoryEntry* match = table.FindByHostName(name);
  if (match != nullptr && CanBeLongName(match->host_name) && !table.HasCaseTwin(name)) {
    return match;
  }
  return table.FindByShortName(name);
}

// Applies the same two tests as FindLongOrShort. Keep them in step, or a name shown to the program
// may not lead back to its entry.
std::string LongNameOf(const AliasTable& table, const DirectoryEntry& entry) {
  if (CanBeLongName(entry.host_name) && !table.HasCaseTwin(entry.host_name)) {
    return entry.host_name;
  }
  return entry.short_name;
}

uint16_t ReadLongName(KernelState& state, uint16_t segment, uint16_t offset, std::string& out) {
  std::vector<char> text;
  if (!state.machine.memory().ReadZeroString(segment, offset, kLongestLongName, text)) {
    // The read fails both for a bad pointer and for a missing terminator; probing one byte tells
    // them apart.
    if (state.machine.memory().Resolve(segment, offset, 1) != nullptr) return kErrorPathNotFound;
    return kErrorBadAddress;
  }
  out.assign(text.begin(), text.end());
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return 0;
}

uint16_t ResolveLongPath(const DriveTable& drives, DirectoryCache& directories,
                         std::string_view dos_path, LongPath& out) {
  out = LongPath{};
  LexicalPath lexical;
  if (uint16_t error = SplitLongPath(drives, dos_path, false, lexical)) return error;
  ResolvedPath& resolved = out.resolved;
  resolved.drive = lexical.drive;
  std::string final_name;
  // A final name is the last component pushed, so the list cannot be empty here.
  if (!lexical.names_directory) {
    final_name = std::move(lexical.components.back());
    lexical.components.pop_back();
  }
  std::string host = drives.HostRoot(lexical.drive);
  // Each length is one more than the real one: GAMES\A.TXT adds 6 and 6, 12 for 11 characters.
  // Hence the limit of 255 + 1 at the end.
  size_t long_length = 0;
  size_t short_length = 0;
  for (const std::string& component : lexical.components) {
    const AliasTable* table = directories.TableFor(host, component);
    // Holds the entry that the pointer below refers to when there is no table, so it must live as
    // long as that pointer is used.
    std::optional<DirectoryEntry> unlisted;
    const DirectoryEntry* entry = nullptr;
    if (table != nullptr) {
      entry = FindLongOrShort(*table, component);
    } else if ((unlisted = TryUnlistedEntry(directories, host, component))) {
      entry = &*unlisted;
    }
    if (entry == nullptr || !entry->is_directory) return kErrorPathNotFound;
    long_length += (table != nullptr ? LongNameOf(*table, *entry) : entry->host_name).size() + 1;
    short_length += entry->short_name.size() + 1;
    // The spellings part here: the parent list takes the short name, the host path the name as
    // stored on the host.
    resolved.parent.push_back(entry->short_name);
    host = JoinHostPath(host, entry->host_name);
  }
  const AliasTable* table =
      final_name.empty() ? directories.Table(host) : directories.TableFor(host, final_name);
  // A missing table alone does not prove that the directory is missing, so the host is asked
  // before answering 3.
  if (table == nullptr && !IsHostDirectory(host)) return kErrorPathNotFound;
  resolved.parent_host = host;
  // Asked before the table, so an entry found here wins over a listed one of the same name.
  if (std::optional<DirectoryEntry> stream = directories.StreamEntry(host, final_name)) {
    long_length += stream->host_name.size() + 1;
    short_length += stream->short_name.size() + 1;
    resolved.final_name = stream->short_name;
    resolved.entry = std::move(stream);
  } else if (!final_name.empty()) {
    std::optional<DirectoryEntry> unlisted;
    const DirectoryEntry* entry = nullptr;
    if (table != nullptr) {
      entry = FindLongOrShort(*table, final_name);
    } else if ((unlisted = TryUnlistedEntry(directories, host, final_name))) {
      entry = &*unlisted;
    }
    DirectoryEntry fresh;
    if (entry != nullptr) {
      long_length += (table != nullptr ? LongNameOf(*table, *entry) : entry->host_name).size() + 1;
      short_length += entry->short_name.size() + 1;
      fresh = *entry;
    }
    // The entry as the host has it now, with what the program set for it.
    if (entry != nullptr && directories.Refresh(host, fresh)) {
      resolved.final_name = fresh.short_name;
      resolved.entry = std::move(fresh);
    } else {
      // Also reached when an entry was found but Refresh turned it down; its lengths are already
      // counted then.
      if (entry == nullptr) {
        long_length += final_name.size() + 1;
        short_length += final_name.size() + 1;  // a new entry's alias is no longer than its name
      }
      // With "Long Notes" and "LONG NOTES" on the host, "long notes" finds no entry but sets this
      // flag, and creating, making or renaming to it answers 5.
      out.final_name_taken = table != nullptr && table->FindByHostName(final_name) != nullptr;
      const std::string upper = UpperAscii(final_name);
      // Other names keep their case, because a new entry is stored under this spelling.
      resolved.final_name = IsDeviceName(upper) ? upper : final_name;
    }
  }
  // Both lengths count a separator after every component.
  if (long_length > kLongestLongPath + 1 || short_length > kLongestLongPath + 1) {
    return kErrorPathNotFound;
  }
  return 0;
}

std::string LongDirectoryPath(const DriveTable& drives, DirectoryCache& directories, uint8_t drive,
                              const std::vector<std::string>& components) {
  std::string path;
  std::string host = drives.HostRoot(drive);
  // Once a component is not found, the host path no longer matches the DOS path, so the remaining
  // components are copied as given.
  bool on_host = true;
  for (const std::string& component : components) {
    std::string name = component;
    const AliasTable* table = on_host ? directories.TableFor(host, component) : nullptr;
    if (table != nullptr) {
      if (const DirectoryEntry* entry = table->FindByShortName(component)) {
        name = LongNameOf(*table, *entry);
        host = JoinHostPath(host, entry->host_name);
      } else {
        on_host = false;
      }
    } else {
      on_host = false;
    }
    path += (path.empty() ? "" : "\\") + name;
  }
  return path;
}

// Wildcards pass, and a trailing separator is dropped: "C:\games\a*.txt" gives "C:\GAMES\A*.TXT",
// "C:\games\" gives "C:\GAMES". On an error the output is left untouched.
uint16_t SpellFullPath(const DriveTable& drives, std::string_view dos_path, std::string& out) {
  LexicalPath lexical;
  if (uint16_t error = SplitLongPath(drives, dos_path, true, lexical)) return error;
  std::string path;
  for (const std::string& component : lexical.components) {
    path += (path.empty() ? "" : "\\") + UpperAscii(component);
  }
  if (path.size() > kLongestLongPath) return kErrorPathNotFound;
  out = std::string(1, static_cast<char>('A' + lexical.drive)) + ":\\" + path;
  return 0;
}

}  // namespace pcsim::dos
