// The alias tables of the host directories the kernel looks at, each made
// once and kept until its directory changes, so that a path lookup costs a
// stat and a map lookup per component instead of reading and naming the
// whole directory every time.
//
// A directory has changed when its identity or modification time differs
// from when its table was made, or when the kernel itself changed it
// (HostFiles calls Forget for every entry it creates, removes or renames).
// A time stamp is only so fine: a change made in the same tick of the file
// system's clock as the table leaves the directory's time as it was. So a
// table made while its directory's time was younger than that tick (a
// jiffy; two seconds where times are whole seconds, as on FAT) is made
// again at its next use, until one is made late enough to be kept.
//
// The tables keep the names and kinds; what an entry says about its file
// (attributes, size, time) is taken from the host again by Refresh when the
// entry is handed to a service, with what the program set on a protected
// drive (kept_changes.h) laid over it.
//
// The tables themselves (DirectoryTables) may be shared: the launcher works
// out the short path of FILE with the same tables that the simulated DOS
// then uses (MachineSettings::directory_tables), so that a run lists a
// directory once.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <optional>
#include <string_view>

#include "machine/pcsim/dos/alias_table.h"
#include "machine/pcsim/dos/kept_changes.h"

namespace pcsim {
class StreamFile;
}

namespace pcsim::dos {

// The alias tables of the last directories used, each kept while its
// directory stays as it was.
class DirectoryTables {
 public:
  DirectoryTables() = default;
  DirectoryTables(const DirectoryTables&) = delete;
  DirectoryTables& operator=(const DirectoryTables&) = delete;

  // The table of a host directory; nullptr when it cannot be read. The
  // pointer holds until the next call.
  const AliasTable* Table(const std::string& host_dir);
  // A table that answers the lookups of `name` as Table's would
  // (AliasTable::LoadFor): the whole directory's when it is at hand, else
  // one that holds only what those lookups need, so that a file beside a
  // million long names is found without naming them all. nullptr when the
  // directory cannot be read. The pointer holds until the next call.
  const AliasTable* TableFor(const std::string& host_dir, std::string_view name);
  // The directory changed: its table is made again.
  void Forget(const std::string& host_dir);

 private:
  static constexpr size_t kKept = 32;
  // A directory looked up by more names than this gets its whole table.
  static constexpr size_t kPartsPerDirectory = 8;

  struct Cached {
    AliasTable table;
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    bool settled = false;  // made more than a clock tick after the directory's time
    uint64_t last_use = 0;
  };

  // Keyed by the directory, a NUL, and what the table holds: nothing more
  // for the whole directory, else the key of its part.
  std::map<std::string, Cached> cached_;
  // The cached table under `key` while the directory is still as `st`
  // says; else a table made anew by `load` (false: none can be made).
  template <typename LoadTable>
  AliasTable* Cache(const std::string& key, const struct stat& st, LoadTable load);
  void Evict();
  // The keys of a directory's tables: the whole's first, then its parts'.
  static std::string KeyOf(const std::string& host_dir) { return host_dir + '\0'; }
  uint64_t uses_ = 0;
};

class DirectoryCache {
 public:
  // `tables` shared with the launcher, or none: tables of its own.
  explicit DirectoryCache(const KeptChanges& kept, std::shared_ptr<DirectoryTables> tables = {})
      : kept_(kept), tables_(tables ? std::move(tables) : std::make_shared<DirectoryTables>()) {}
  DirectoryCache(const DirectoryCache&) = delete;
  DirectoryCache& operator=(const DirectoryCache&) = delete;

  // The table of a host directory; nullptr when it cannot be read. The
  // pointer holds until the next call.
  const AliasTable* Table(const std::string& host_dir) { return tables_->Table(host_dir); }
  // The table that answers the lookups of `name` (DirectoryTables::TableFor).
  const AliasTable* TableFor(const std::string& host_dir, std::string_view name) {
    return tables_->TableFor(host_dir, name);
  }
  // The kernel changed this directory: its table is made again.
  void Forget(const std::string& host_dir) { tables_->Forget(host_dir); }

  // `entry` of `host_dir` as the host has it now and as the program set it;
  // false when it is gone or is no longer a file or directory.
  bool Refresh(const std::string& host_dir, DirectoryEntry& entry) const;

  // The pipe's file (stream_file.h), an entry of no host directory: it is
  // found as kStreamFileName in `host_dir` (the root of drive C:), before
  // any host entry of that name, and is never listed.
  void SetStream(std::shared_ptr<StreamFile> stream, std::string host_dir);
  const std::shared_ptr<StreamFile>& stream() const { return stream_; }
  // Its entry, with what has arrived as its size, when `name` (in any
  // case) in `host_dir` names it; nullopt otherwise.
  std::optional<DirectoryEntry> StreamEntry(const std::string& host_dir,
                                            std::string_view name) const;
  // Whether a host path (as ResolvedPath::HostPath gives it) is the stream's.
  bool IsStreamPath(const std::string& host_path) const;

 private:
  const KeptChanges& kept_;
  std::shared_ptr<StreamFile> stream_;
  std::string stream_dir_;
  std::shared_ptr<DirectoryTables> tables_;
};

}  // namespace pcsim::dos
