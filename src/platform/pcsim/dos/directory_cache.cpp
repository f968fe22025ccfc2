/*
 * Hands out the alias table of a host directory, reusing a loaded one while the host still shows
 * the same device, inode and modification time. Each lookup stats the directory first, so a
 * directory that is gone loses its table and yields nullptr. The pointer leads into the cache
 * entry, so it must not be kept across a later Table or Forget call, which may erase or reload
 * that entry.
 */
#include "platform/pcsim/dos/directory_cache.h"

#include <sys/stat.h>

#include "platform/pcsim/dos/drives.h"

namespace pcsim::dos {

namespace {

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

const AliasTable* DirectoryCache::Table(const std::string& host_dir) {
  struct stat st {};
  if (stat(host_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    cached_.erase(host_dir);
    return nullptr;
  }
  ++uses_;
  auto it = cached_.find(host_dir);
  if (it != cached_.end() && it->second.settled && it->second.device == st.st_dev &&
      it->second.inode == st.st_ino && SameTime(it->second.modified, st.st_mtim)) {
    it->second.last_use = uses_;
    return &it->second.table;
  }
  if (it == cached_.end()) {
    // The entry with the smallest use count at its last lookup makes room before the new one goes
    // in.
    if (cached_.size() >= kKept) {
      auto oldest = cached_.begin();
      for (auto c = cached_.begin(); c != cached_.end(); ++c) {
        if (c->second.last_use < oldest->second.last_use) oldest = c;
      }
      cached_.erase(oldest);
    }
    it = cached_.emplace(host_dir, Cached{}).first;
  }
  Cached& cached = it->second;
  if (!cached.table.Load(host_dir)) {
    cached_.erase(it);
    return nullptr;
  }
  cached.device = st.st_dev;
  cached.inode = st.st_ino;
  cached.modified = st.st_mtim;
  // A directory modified within the last kSettleS seconds is reloaded at the next lookup, since a
  // further change could leave the same timestamp.
  cached.settled = std::time(nullptr) - st.st_mtim.tv_sec > kSettleS;
  cached.last_use = uses_;
  return &cached.table;
}

void DirectoryCache::Forget(const std::string& host_dir) { cached_.erase(host_dir); }

bool DirectoryCache::Refresh(const std::string& host_dir, DirectoryEntry& entry) const {
  struct stat st {};
  if (stat(JoinHostPath(host_dir, entry.host_name).c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
  DescribeEntry(st, entry);
  kept_.ApplyTo(entry);
  return true;
}

}  // namespace pcsim::dos
