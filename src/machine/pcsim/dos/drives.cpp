/*
 * Turns DOS paths into host paths by walking a drive's host directories one short name at a time.
 * The DriveTable constructor fills the drives from the settings; Resolve then takes off the drive
 * letter, reduces the path to short components without asking the host, walks the directory part
 * and looks up the final name. Lookups share one DirectoryCache, and where it has no table for a
 * directory, the name is tried on the host directly. Current directories are kept as short names
 * and walked again by each relative resolve, so one that has vanished is noticed there and not
 * when it is set.
 */
#include "machine/pcsim/dos/drives.h"

#include <filesystem>

#include "machine/pcsim/dos/dos_errors.h"
#include "machine/pcsim/dos/names.h"

namespace pcsim::dos {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The loop runs to text.size() inclusive, so the end counts as a separator and empty parts are
// kept: "A\B\" gives "A", "B" and "", and an empty text gives one empty part. WalkComponents tells
// doubled and trailing separators by these empty parts. The views point into `text`, which must
// outlive them.
std::vector<std::string_view> SplitComponents(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || IsSeparator(text[i])) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

std::string JoinHostPath(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::optional<DirectoryEntry> TryUnlistedEntry(const DirectoryCache& directories,
                                               const std::string& host_dir, std::string_view name) {
  // These names would lead to the directory itself, its parent or a deeper path instead of an
  // entry of host_dir.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
    return std::nullopt;
  }
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const std::string upper = UpperAscii(name);
  // The first spelling the host has wins, so on a case-sensitive host the name as given goes
  // before its other forms. A name already in one case is merely tried twice.
  for (const std::string& host_name : {std::string(name), lower, upper}) {
    DirectoryEntry entry;
    entry.host_name = host_name;
    if (!directories.Refresh(host_dir, entry)) continue;
    const bool one_case = host_name == lower || host_name == upper;
    // A mixed-case name such as ReadMe.txt keeps its host spelling as its short name.
    entry.short_name = IsValidShortName(host_name) && one_case ? UpperAscii(host_name) : host_name;
    return entry;
  }
  return std::nullopt;
}

std::optional<std::string> DosPathOfHostPath(DirectoryTables& tables,
                                             const std::string& absolute_host_path,
                                             bool through_unlisted) {
  namespace fs = std::filesystem;
  std::string dos_path;
  fs::path directory = "/";
  // The normal form is worked out from the text alone: "/home/me/../x" becomes "/home/x" even if
  // "me" is a symbolic link.
  for (const fs::path& component : fs::path(absolute_host_path).lexically_normal()) {
    const std::string name = component.string();
    if (name.empty() || name == "/") continue;
    dos_path += '\\';
    const AliasTable* table = tables.TableFor(directory.string(), name);
    if (table == nullptr) {
      // A directory that can be entered but not listed (mode 0711) has no
      // aliases to give; a component that is an 8.3 name already is found
      // there by that name, which DOS tries directly.
      if (!through_unlisted || !IsValidShortName(name)) return std::nullopt;
      dos_path += UpperAscii(name);
      directory /= name;
      continue;
    }
    const DirectoryEntry* entry = table->FindByHostName(name);
    if (entry == nullptr) return std::nullopt;
    dos_path += entry->short_name;
    // The walk goes on by host name while dos_path collects short names, because the tables are
    // looked up by host directory.
    directory /= entry->host_name;
  }
  return dos_path.empty() ? "\\" : dos_path;
}

std::string ResolvedPath::HostPath() const {
  if (final_name.empty()) return parent_host;
  // An existing entry may have a host name quite unlike its alias, so its own spelling must be
  // used to reach it.
  return JoinHostPath(parent_host, entry ? entry->host_name : final_name);
}

std::string ResolvedPath::DosPath() const {
  std::string path;
  for (const std::string& c : parent) path += (path.empty() ? "" : "\\") + c;
  if (!final_name.empty()) path += (path.empty() ? "" : "\\") + final_name;
  return path;
}

DriveTable::DriveTable(const MachineSettings& settings, DirectoryCache& directories)
    : directories_(directories) {
  // With no mappings at all, C: (index 2) shows the host root, and is not writable.
  if (settings.drives.empty()) {
    drives_[2].mapped = true;
    drives_[2].host_root.assign(1, '/');
  }
  for (const DriveMapping& mapping : settings.drives) {
    const char letter = UpperAscii(mapping.letter);
    if (letter < 'A' || letter > 'Z') continue;
    Drive& drive = drives_[static_cast<size_t>(letter - 'A')];
    drive.mapped = true;
    drive.writable = mapping.writable;
    // Trailing slashes go, so "/srv/dos//" is kept as "/srv/dos"; a lone "/" stays, and an empty
    // directory becomes "/" below.
    drive.host_root = mapping.host_dir;
    while (drive.host_root.size() > 1 && drive.host_root.back() == '/') drive.host_root.pop_back();
    if (drive.host_root.empty()) drive.host_root.assign(1, '/');
    // This runs inside the constructor, so it may rely only on directories_ and on the root passed
    // in, which must be trimmed by now.
    drive.current = InitialDirectory(drive.host_root, mapping.current_dir);
  }
  const char wanted = UpperAscii(settings.current_drive);
  if (wanted >= 'A' && wanted <= 'Z' && IsMapped(static_cast<uint8_t>(wanted - 'A'))) {
    current_drive_ = static_cast<uint8_t>(wanted - 'A');
  } else {
    // The wanted drive is not mapped: the lowest mapped letter takes its place. If no drive is
    // mapped, current_drive_ keeps its default of 2.
    for (uint8_t d = 0; d < kDriveCount; ++d) {
      if (drives_[d].mapped) {
        current_drive_ = d;
        break;
      }
    }
  }
}

// The launcher may name the initial directory by short names or by host
// names; each component is taken as the short name of the host entry it
// names. The walk stops at the first component that is not a directory.
std::vector<std::string> DriveTable::InitialDirectory(const std::string& root,
                                                      const std::string& dir) const {
  std::vector<std::string> components;
  for (std::string_view part : SplitComponents(dir)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // At the root ".." is ignored, so the result cannot climb out of the drive.
      if (!components.empty()) components.pop_back();
      continue;
    }
    // Each round walks again from the root, since `components` holds short names and the next
    // table needs a host path.
    const std::optional<std::string> host = WalkCached(root, components);
    if (!host) break;
    const AliasTable* table = directories_.TableFor(*host, part);
    // Holds the entry that `entry` points to when there is no table, so it must live as long as
    // that pointer is used.
    std::optional<DirectoryEntry> unlisted;
    const DirectoryEntry* entry = nullptr;
    if (table != nullptr) {
      entry = table->FindByHostName(part);
      // A host name that belongs to a file does not end the search: the same text may still be the
      // short name of a directory.
      if (entry == nullptr || !entry->is_directory) entry = table->FindByShortName(part);
    } else if ((unlisted = TryUnlistedEntry(directories_, *host, part))) {
      entry = &*unlisted;
    }
    if (entry == nullptr || !entry->is_directory) break;
    components.push_back(entry->short_name);
  }
  return components;
}

bool DriveTable::SelectDrive(uint8_t drive) {
  if (!IsMapped(drive)) return false;
  current_drive_ = drive;
  return true;
}

void DriveTable::SetCurrentDir(uint8_t drive, std::vector<std::string> components) {
  // The components are not checked against the host, and a drive number out of range is ignored.
  if (drive < kDriveCount) drives_[drive].current = std::move(components);
}

std::optional<std::string> DriveTable::HostDirectory(
    uint8_t drive, const std::vector<std::string>& components) const {
  if (!IsMapped(drive)) return std::nullopt;
  return WalkCached(drives_[drive].host_root, components);
}

std::optional<std::string> DriveTable::WalkCached(
    const std::string& root, const std::vector<std::string>& components) const {
  // With no components the root is returned as it is, without a look at the host.
  std::string host = root;
  for (const std::string& component : components) {
    const AliasTable* table = directories_.TableFor(host, component);
    std::optional<DirectoryEntry> unlisted;
    const DirectoryEntry* entry = nullptr;
    if (table != nullptr) {
      // Short names alone are matched here, so a long host name in a listed directory is reached
      // by its alias and not by its own spelling.
      entry = table->FindByShortName(component);
    } else if ((unlisted = TryUnlistedEntry(directories_, host, component))) {
      entry = &*unlisted;
    }
    if (entry == nullptr || !entry->is_directory) return std::nullopt;
    host = JoinHostPath(host, entry->host_name);
  }
  return host;
}

namespace {

// Takes a leading "X:" off `dos_path` into `drive`; false for a letter
// that is no drive letter.
bool TakeDriveLetter(std::string_view& dos_path, uint8_t& drive) {
  // No colon in second place means no drive letter: `drive` keeps the caller's value.
  if (dos_path.size() < 2 || dos_path[1] != ':') return true;
  const char letter = UpperAscii(dos_path[0]);
  if (letter < 'A' || letter > 'Z') return false;
  drive = static_cast<uint8_t>(letter - 'A');
  // Shortens the caller's view, so "D:SAVE" goes on as "SAVE", relative to D:'s own current
  // directory.
  dos_path.remove_prefix(2);
  return true;
}

// Spaces inside a path are skipped, as the DOS emulators' kernels do:
// "READ ME.TXT" names README.TXT.
std::string WithoutSpaces(std::string_view dos_path) {
  std::string path;
  for (char c : dos_path) {
    if (c != ' ') path += c;
  }
  return path;
}

// Adds the components of `rest` to `components` (the directory it starts
// from) by their short names. 0, or the DOS error; `names_directory` says
// whether the path ends in the directory `components` itself.
uint16_t WalkComponents(std::string_view rest, PathUse use, std::vector<std::string>& components,
                        bool& names_directory) {
  size_t length = 0;  // of "DIR\SUB\NAME", which DOS keeps under 80 characters
  // Each component counts one separator, so `length` is one more than the text: DIR\SUB is 7
  // characters and counts as 8.
  for (const std::string& c : components) length += c.size() + 1;
  names_directory = true;
  if (rest.empty()) return 0;
  const std::vector<std::string_view> parts = SplitComponents(rest);
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const std::string_view part = parts[i];
    // Set again for each part so that the last one decides: "SUB\" and "SUB\.." end in a
    // directory, "SUB\NAME" in a final name.
    names_directory = true;
    if (part.empty()) {
      if (!last) return kErrorPathNotFound;  // two separators in a row
      continue;                              // a trailing separator
    }
    if (part.find_first_not_of('.') == std::string_view::npos) {
      // "." stays, ".." climbs one level, "..." two, and so on.
      for (size_t up = 1; up < part.size() && !components.empty(); ++up) {
        // Gives back what the component added, so a directory that was left again does not count
        // towards the limit.
        length -= components.back().size() + 1;
        components.pop_back();
      }
      continue;
    }
    std::string short_name;
    // Wildcards pass only in the last part of a search pattern; in a directory part they are an
    // error even then.
    const bool pattern = last && use == PathUse::Pattern;
    switch (CutComponent(part, pattern, short_name)) {
      case ComponentCut::Ok: break;
      case ComponentCut::Wildcard:
      case ComponentCut::SecondDot: return last ? kErrorFileNotFound : kErrorPathNotFound;
      case ComponentCut::Invalid: return kErrorPathNotFound;
    }
    length += short_name.size() + 1;
    // A path of 79 characters gives a length of 80 and passes; one of 80 gives 81 and is refused.
    if (length > kLongestPath + 1) return kErrorPathNotFound;
    components.push_back(std::move(short_name));
    names_directory = false;
  }
  return 0;
}

// The directory entry of the final name, when it is no pattern: from the
// directory's listing, else by trying the host name directly.
void FindFinalEntry(DirectoryCache& directories, ResolvedPath& out) {
  if (out.final_name.empty()) return;
  // An entry found here settles the matter, before the wildcard test and the alias table.
  if ((out.entry = directories.StreamEntry(out.parent_host, out.final_name))) return;
  const bool has_wildcard = out.final_name.find_first_of("*?") != std::string::npos;
  const AliasTable* table =
      has_wildcard ? nullptr : directories.TableFor(out.parent_host, out.final_name);
  if (table != nullptr) {
    if (const DirectoryEntry* entry = table->FindByShortName(out.final_name)) {
      // Refresh works on a copy, so the table's entry is not altered. If it fails, the name counts
      // as not existing and out.entry stays empty.
      DirectoryEntry fresh = *entry;
      if (directories.Refresh(out.parent_host, fresh)) out.entry = std::move(fresh);
    }
  } else if (!has_wildcard) {
    // Reached only without a table; a name missing from a directory that has one is not tried on
    // the host.
    out.entry = TryUnlistedEntry(directories, out.parent_host, out.final_name);
  }
}

}  // namespace

uint16_t DriveTable::Resolve(std::string_view dos_path, PathUse use, ResolvedPath& out,
                             NameCheck check) const {
  // Clears what an earlier call left, so a failed resolve never shows an old path or entry. A
  // missing final name is no failure: the result is 0 with `entry` empty, which lets callers
  // create it.
  out = ResolvedPath{};
  // An empty name, or one that starts with a space, names nothing.
  if (dos_path.empty() || dos_path.front() == ' ') return kErrorFileNotFound;
  uint8_t drive = current_drive_;
  if (!TakeDriveLetter(dos_path, drive)) return kErrorPathNotFound;
  if (!IsMapped(drive)) return kErrorPathNotFound;
  if (check == NameCheck::WholePath) {
    for (char c : dos_path) {
      if (!IsPlainPathChar(c)) return kErrorPathNotFound;
    }
  }
  out.drive = drive;
  // `rest` is a view into this string, so it must stay alive until WalkComponents is done.
  const std::string path = WithoutSpaces(dos_path);

  std::vector<std::string> components;
  std::string_view rest = path;
  if (!rest.empty() && IsSeparator(rest.front())) {
    rest.remove_prefix(1);
  } else {
    // A relative path starts from the current directory of the drive it names, not of the current
    // drive. With D: in GAMES, "D:SAVE\..\A.TXT" leaves GAMES and A.TXT; SAVE is never looked up.
    components = drives_[drive].current;
  }
  bool names_directory = true;  // the path ends in the directory `components` itself
  if (const uint16_t error = WalkComponents(rest, use, components, names_directory); error != 0) {
    return error;
  }
  if (!names_directory) {
    // names_directory is false only right after a component was added, so back() exists.
    out.final_name = std::move(components.back());
    components.pop_back();
  }
  // The parent must exist on the host even when the final name does not.
  std::optional<std::string> host = HostDirectory(drive, components);
  if (!host) return kErrorPathNotFound;
  out.parent = std::move(components);
  out.parent_host = std::move(*host);
  FindFinalEntry(directories_, out);
  return 0;
}

}  // namespace pcsim::dos
