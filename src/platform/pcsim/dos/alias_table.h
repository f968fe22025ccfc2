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
// look them up by host name and report both.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace pcsim::dos {

struct DirectoryEntry {
  std::string host_name;   // as the host stores it
  std::string short_name;  // the 8.3 name or alias, upper case
  bool is_directory = false;
  bool read_only = false;  // the host denies writing (no owner write permission)
  uint64_t size = 0;
  std::time_t modified = 0;
};

// The short names for a list of host names, in the same order as given.
std::vector<std::string> AssignShortNames(const std::vector<std::string>& host_names);

class AliasTable {
 public:
  // Reads the host directory; false when it cannot be read. Entries that
  // are neither files nor directories (after following links) are left out,
  // as are "." and "..".
  bool Load(const std::string& host_dir);

  const std::vector<DirectoryEntry>& entries() const { return entries_; }

  // By short name (the argument upper-cased first); nullptr when absent.
  const DirectoryEntry* FindByShortName(std::string_view short_name) const;
  // By host name: the exact name first, then case-insensitively.
  const DirectoryEntry* FindByHostName(std::string_view host_name) const;

 private:
  std::vector<DirectoryEntry> entries_;
};

}  // namespace pcsim::dos
