// The short names of one host directory: every entry gets an 8.3 name, the
// way a long-name file system gives every long name an alias.
//
// Entries are taken in the order of their host names (byte order), so the
// aliases of a directory are the same on every run. A host name that is a
// valid 8.3 name (case-insensitively) is its own short name, upper-cased,
// unless an earlier entry already holds it. Every other entry gets an alias:
// the basis (upper case, characters an 8.3 name cannot hold and spaces
// dropped, leading dots dropped, cut to fit) + "~N" + "." + the first three
// such characters of its last extension; N is the lowest number that no
// other entry of the directory holds. The valid 8.3 names are placed first,
// so an alias never takes a name that a host entry has as its own.
//
// The plain services look entries up by short name; the long-name services
// look them up by host name and report both. Both lookups are hashed, and
// the aliases of n entries are found in O(n log n): a directory of 100,000
// long names costs its sort, not 100,000 tries each.
//
// A table is made from one pass of readdir, with the kind of entry that it
// gives; only an entry whose kind it does not give (a link, or a file
// system that gives none) is looked at with a stat. So a table knows each
// entry's names and whether it is a directory; what else an entry says
// about its file (attributes, size, time, identity) is filled in from the
// host when the entry is handed to a service (DirectoryCache::Refresh).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pcsim::dos {

// DOS attribute bits.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrVolume = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;

struct DirectoryEntry {
  std::string host_name;   // as the host stores it
  std::string short_name;  // the 8.3 name or alias, upper case
  bool is_directory = false;
  // The host denies the owner writing, or the program made the file
  // read-only on a protected drive.
  bool read_only = false;
  // What DOS reports: 10h for a directory; for a file 20h (archive), plus
  // 01h when the host denies the owner writing, or on a protected drive
  // whatever the program set for the run (see host_files.h).
  uint8_t attributes = kAttrArchive;
  uint64_t size = 0;
  std::time_t modified = 0;
  dev_t device = 0;  // the host file's identity
  ino_t inode = 0;
};

// Fills an entry's kind, attributes, size, time and identity from the
// host's stat of it.
void DescribeEntry(const struct stat& st, DirectoryEntry& entry);

// The short names for a list of host names, in the same order as given.
std::vector<std::string> AssignShortNames(const std::vector<std::string>& host_names);

class AliasTable {
 public:
  // Reads the host directory; false when it cannot be read. Entries that
  // are neither files nor directories (after following links) are left out,
  // as are "." and "..". An entry holds its names and kind only.
  bool Load(const std::string& host_dir);

  // Reads only what the lookups of one `name` need: FindByHostName,
  // FindByShortName and HasCaseTwin of it, and of the host name of the
  // entry found, give what the whole directory's table gives, and so does
  // that entry's short name. For an 8.3 name whose entry is its own short
  // name that is the names differing from it only in case, tried without
  // a listing; else the entries whose aliases can bear on its own (the
  // same extension and first character of the basis), from one listing
  // that keeps no other name. NeedsWhole when only the whole directory
  // gives the answer (a file system that ignores case, an alias among the
  // widest numbers), Unreadable when the directory cannot be listed.
  enum class PartLoad : uint8_t { Loaded, Unreadable, NeedsWhole };
  PartLoad LoadFor(const std::string& host_dir, std::string_view name);

  // The entries in host-name order: how many, and each by its place.
  size_t size() const { return entries_.size(); }
  std::string_view HostNameAt(size_t i) const;
  std::string_view ShortNameAt(size_t i) const;
  DirectoryEntry EntryAt(size_t i) const;  // its names and kind

  // By short name (the argument upper-cased first); nullptr when absent.
  // The entry found holds until the table is loaded again.
  const DirectoryEntry* FindByShortName(std::string_view short_name) const;
  // By host name: the exact name first, then case-insensitively.
  const DirectoryEntry* FindByHostName(std::string_view host_name) const;
  // Whether two or more host names of the directory equal this one without
  // regard to case (a long-name lookup then means none of them).
  bool HasCaseTwin(std::string_view host_name) const;

 private:
  // One entry in 24 bytes: its host name in `names_`, its kind, its short
  // name (at most 13 characters: "~10000000.EXT"). A directory of 100,000
  // long names costs about 7 MB.
  struct Entry {
    uint32_t name_offset;
    uint16_t name_size;
    bool is_directory;
    char short_name[14];
  };
  // The entry at `i` as a DirectoryEntry, made at the first lookup that
  // finds it and kept until the next Load.
  const DirectoryEntry* Found(size_t i) const;
  void SortByHostName();
  void Clear();
  void Add(std::string_view name, bool is_directory);
  // The listing's files and directories whose names `keep` takes.
  template <typename Keep>
  bool ReadEntries(const std::string& host_dir, Keep keep);
  // Sorts and names the entries read; false when an alias was numbered
  // among the widest numbers, which join every basis of its extension.
  bool NameEntries();
  PartLoad LoadCaseVariants(const std::string& host_dir, std::string_view name);
  // The entries whose host names equal `host_name` without regard to case,
  // in host-name order, up to `most` of them.
  std::vector<uint32_t> FoldedMatches(std::string_view host_name, size_t most) const;

  // A name's hash beside its entry's index, sorted: a lookup hashes the
  // name and compares the few entries of that hash, and the index costs
  // 16 bytes an entry, not a second copy of every name.
  using HashIndex = std::vector<std::pair<uint64_t, uint32_t>>;

  std::string names_;           // every host name, one after another
  std::vector<Entry> entries_;  // in host-name order
  HashIndex by_short_name_;     // the short names' hashes
  void IndexUpperCase() const;

  // The upper-cased host names' hashes, made at the lookup after the first
  // kFoldedScans that need them: a few lookups (the launcher's and the
  // kernel's, for FILE) cost less as scans of the names than the index.
  static constexpr size_t kFoldedScans = 16;
  mutable HashIndex by_upper_host_name_;
  mutable size_t folded_scans_ = 0;
  mutable std::unordered_map<uint32_t, DirectoryEntry> found_;
};

}  // namespace pcsim::dos
