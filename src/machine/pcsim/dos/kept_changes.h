// What the program changed on a protected drive and the host never saw:
// the attributes (4301h) and modification times (5701h) it set, kept by
// host file identity for the rest of the run, so that the program reads
// back what it set (4300h, 5700h, find first and next, and the entries
// that path resolution hands every service).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <utility>

#include "machine/pcsim/dos/alias_table.h"

namespace pcsim::dos {

struct KeptChange {
  std::optional<uint8_t> attributes;  // read-only, hidden, system, archive
  std::optional<std::time_t> modified;
};

class KeptChanges {
 public:
  const KeptChange* Find(dev_t device, ino_t inode) const {
    auto it = kept_.find({device, inode});
    return it == kept_.end() ? nullptr : &it->second;
  }
  void SetAttributes(dev_t device, ino_t inode, uint8_t attributes) {
    kept_[{device, inode}].attributes = attributes;
  }
  void SetModified(dev_t device, ino_t inode, std::time_t modified) {
    kept_[{device, inode}].modified = modified;
  }

  // Shows a file's entry with what the program set for it.
  void ApplyTo(DirectoryEntry& entry) const {
    if (entry.is_directory) return;
    const KeptChange* kept = Find(entry.device, entry.inode);
    if (kept == nullptr) return;
    if (kept->attributes) {
      entry.attributes = *kept->attributes;
      entry.read_only = (*kept->attributes & kAttrReadOnly) != 0;
    }
    if (kept->modified) entry.modified = *kept->modified;
  }

 private:
  std::map<std::pair<dev_t, ino_t>, KeptChange> kept_;
};

}  // namespace pcsim::dos
