// Drive letters mapped onto host directories, the current drive and a
// current directory per drive, and the resolution of a DOS path to a host
// entry as a plain DOS sees it.
//
// A path may start with a drive letter and a colon; '\' and '/' both
// separate components; a path that does not start with a separator starts
// in the drive's current directory. "." and ".." are resolved lexically and
// never climb above the drive's root. Every other component is cut to 8.3
// and upper-cased (spaces inside a path are skipped, a component of n dots
// climbs n - 1 levels), and matched against the short names of the host
// directory (its own 8.3 name or its alias), so long host names are reached
// only by their aliases.
//
// A drive is protected unless it was mapped writable (":rw"): what that
// means for every service is decided in one place, host_files.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/pcsim/dos/alias_table.h"
#include "machine/pcsim/dos/directory_cache.h"
#include "machine/pcsim/settings.h"

namespace pcsim::dos {

constexpr uint8_t kDriveCount = 26;
// The longest path DOS resolves, without drive and leading backslash.
constexpr size_t kLongestPath = 79;

struct ResolvedPath {
  uint8_t drive = 0;                // 0 = A
  std::vector<std::string> parent;  // short names of the directory that holds the final name
  std::string parent_host;          // host path of that directory
  // Short form of the last component (a search pattern keeps its
  // wildcards); empty when the path names the directory `parent` itself
  // (a drive root, a trailing separator, a final "." or "..").
  std::string final_name;
  // The final name's host entry, when it exists, as the host has it now
  // (DirectoryCache::Refresh).
  std::optional<DirectoryEntry> entry;

  // Host path of the final entry (of `parent` when final_name is empty; of
  // the name to create when the entry does not exist).
  std::string HostPath() const;
  // "DIR\SUB\NAME" without drive and leading backslash.
  std::string DosPath() const;
};

enum class PathUse : uint8_t {
  Name,     // a file or directory name: wildcards are not allowed
  Pattern,  // a search pattern: the final component may hold wildcards
};

// Which characters a path is checked for before its components are cut.
enum class NameCheck : uint8_t {
  // The plain DOS services: every character of the path, as written, must
  // be one a plain name may hold (IsPlainPathChar), or the path is refused
  // with 3 (path not found), as DOSBox 0.74 answers; so "SHORT.TXT,F"
  // fails instead of being cut to SHORT.TXT.
  WholePath,
  // Only what is left after the cut to 8.3 is checked: for callers that
  // take names a plain name may not be (the long-name services).
  CutComponents,
};

std::string JoinHostPath(const std::string& dir, const std::string& name);

// An entry of a directory that the host lets the user enter but not list
// (mode 0711, as home directories often are), found by trying `name` as
// its host name: as given, then in lower case, then in upper case. Its
// alias cannot be known: its short name is its host name, upper-cased when
// that is a valid 8.3 name written in one case. nullopt when no such entry
// is a file or directory.
std::optional<DirectoryEntry> TryUnlistedEntry(const DirectoryCache& directories,
                                               const std::string& host_dir, std::string_view name);

// The DOS path of an existing host path below "/" on a drive mapped at the
// host root, in short names ("\\HOME\\ME\\A~1.TXT"): each component's own 8.3
// name or alias, through `tables`; nullopt when a component does not
// exist. In a directory that cannot be listed (mode 0711) a component that
// is an 8.3 name goes upper-cased, as DOS finds it there by trying the
// name; `through_unlisted` false gives nullopt there instead.
std::optional<std::string> DosPathOfHostPath(DirectoryTables& tables,
                                             const std::string& absolute_host_path,
                                             bool through_unlisted = true);

class DriveTable {
 public:
  DriveTable(const MachineSettings& settings, DirectoryCache& directories);

  bool IsMapped(uint8_t drive) const { return drive < kDriveCount && drives_[drive].mapped; }
  // Mapped ":rw": changes reach the host (host_files.h).
  bool IsWritable(uint8_t drive) const { return IsMapped(drive) && drives_[drive].writable; }
  uint8_t current_drive() const { return current_drive_; }
  // Makes a mapped drive current; false (nothing changes) otherwise.
  bool SelectDrive(uint8_t drive);

  const std::string& HostRoot(uint8_t drive) const { return drives_[drive].host_root; }
  const std::vector<std::string>& CurrentDir(uint8_t drive) const { return drives_[drive].current; }
  void SetCurrentDir(uint8_t drive, std::vector<std::string> components);

  // 0 and the resolution, or the DOS error: 2 for an empty name, 3 for an
  // unknown drive, a bad character or a directory component that matches
  // no host directory.
  uint16_t Resolve(std::string_view dos_path, PathUse use, ResolvedPath& out,
                   NameCheck check = NameCheck::WholePath) const;

  // Host path of a directory given by its short components; nullopt when a
  // component is missing or not a directory.
  std::optional<std::string> HostDirectory(uint8_t drive,
                                           const std::vector<std::string>& components) const;

 private:
  struct Drive {
    bool mapped = false;
    bool writable = false;
    std::string host_root;             // without a trailing '/', unless it is "/"
    std::vector<std::string> current;  // short names
  };
  std::vector<std::string> InitialDirectory(const std::string& root, const std::string& dir) const;
  // The host directory under `root` named by short components, through the
  // directory cache; nullopt when a component is missing or no directory.
  std::optional<std::string> WalkCached(const std::string& root,
                                        const std::vector<std::string>& components) const;

  DirectoryCache& directories_;
  std::array<Drive, kDriveCount> drives_{};
  uint8_t current_drive_ = 2;
};

}  // namespace pcsim::dos
