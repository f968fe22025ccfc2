/*
 * Finds alias tables for host directories, reusing them while they are still good, and fills in
 * directory entries from the host. Both table lookups stat the directory first, drop its tables if
 * that fails, and otherwise hand the stat to Cache, which returns a stored table or loads it
 * again. Whole and partial tables share one map, where a common key prefix keeps a directory's
 * tables in one range. Entries take the host's data first and the kept changes after it; the
 * stream's entry does the same from its spool descriptor.
 */
#include "machine/pcsim/dos/directory_cache.h"

#include <sys/stat.h>

#include <ctime>

#include "machine/pcsim/dos/drives.h"
#include "machine/pcsim/dos/names.h"
#include "machine/pcsim/stream_file.h"

namespace pcsim::dos {

namespace {

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

int64_t Nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

// Whether a table read now can miss no change that keeps the directory's
// time `modified`: the file system's clock has moved on since. Its tick is
// at most a jiffy (10 ms at the slowest) where times carry nanoseconds; a
// time of whole seconds may come from a file system that keeps only those
// (FAT keeps every other second).
bool Settled(const timespec& modified) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // A directory time of exactly 100 s read at 101.5 s is 1.5 s old, within the two seconds, so not
  // settled; at 102.1 s it is. A time in the future gives a negative age and is not settled
  // either.
  const int64_t tick_ns = modified.tv_nsec == 0 ? 2'000'000'000 : 20'000'000;
  return Nanoseconds(now) - Nanoseconds(modified) > tick_ns;
}

}  // namespace

// Needs a non-empty map, since erasing end() is undefined; Cache calls it only when the map is
// full.
void DirectoryTables::Evict() {
  auto oldest = cached_.begin();
  for (auto c = cached_.begin(); c != cached_.end(); ++c) {
    if (c->second.last_use < oldest->second.last_use) oldest = c;
  }
  cached_.erase(oldest);
}

// The caller takes `st` before the load, so a change during the reading shows up as a different
// time at the next lookup.
template <typename LoadTable>
AliasTable* DirectoryTables::Cache(const std::string& key, const struct stat& st, LoadTable load) {
  ++uses_;
  auto it = cached_.find(key);
  if (it != cached_.end() && it->second.settled && it->second.device == st.st_dev &&
      it->second.inode == st.st_ino && SameTime(it->second.modified, st.st_mtim)) {
    it->second.last_use = uses_;
    return &it->second.table;
  }
  if (it == cached_.end()) {
    // Room is made before the insertion: a new entry has last_use 0 and would itself be picked as
    // the oldest.
    if (cached_.size() >= kKept) Evict();
    it = cached_.emplace(key, Cached{}).first;
  }
  Cached& cached = it->second;
  if (!load(cached.table)) {
    cached_.erase(it);
    return nullptr;
  }
  cached.device = st.st_dev;
  cached.inode = st.st_ino;
  cached.modified = st.st_mtim;
  cached.settled = Settled(st.st_mtim);
  cached.last_use = uses_;
  return &cached.table;
}

const AliasTable* DirectoryTables::Table(const std::string& host_dir) {
  struct stat st {};
  if (stat(host_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    Forget(host_dir);
    return nullptr;
  }
  // The NUL that ends the key keeps "/d" from matching the tables of "/data".
  const std::string key = KeyOf(host_dir);
  // The whole table answers every lookup: the parts go.
  for (auto it = cached_.upper_bound(key); it != cached_.end() && it->first.starts_with(key);) {
    it = cached_.erase(it);
  }
  return Cache(key, st, [&host_dir](AliasTable& table) { return table.Load(host_dir); });
}

const AliasTable* DirectoryTables::TableFor(const std::string& host_dir, std::string_view name) {
  struct stat st {};
  if (stat(host_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    Forget(host_dir);
    return nullptr;
  }
  const std::string whole_key = KeyOf(host_dir);
  size_t parts = 0;
  auto it = cached_.find(whole_key);
  if (it != cached_.end()) return Table(host_dir);
  for (it = cached_.upper_bound(whole_key); it != cached_.end() && it->first.starts_with(whole_key);
       ++it) {
    ++parts;
  }
  const std::string key = whole_key + std::string(name);
  // With eight parts held, a ninth name brings in the whole table, while a name that already has
  // its part goes on using it.
  if (parts >= kPartsPerDirectory && cached_.count(key) == 0) return Table(host_dir);
  bool needs_whole = false;
  AliasTable* table = Cache(key, st, [&](AliasTable& t) {
    const AliasTable::PartLoad load = t.LoadFor(host_dir, name);
    needs_whole = load == AliasTable::PartLoad::NeedsWhole;
    return load == AliasTable::PartLoad::Loaded;
  });
  // NeedsWhole also makes the load fail, so Cache has erased the part's entry; the flag tells this
  // from a directory that cannot be read.
  return needs_whole ? Table(host_dir) : table;
}

void DirectoryTables::Forget(const std::string& host_dir) {
  const std::string key = KeyOf(host_dir);
  // lower_bound includes the whole table's own key, which upper_bound in Table skips.
  for (auto it = cached_.lower_bound(key); it != cached_.end() && it->first.starts_with(key);) {
    it = cached_.erase(it);
  }
}

// On false the entry is left as it was.
bool DirectoryCache::Refresh(const std::string& host_dir, DirectoryEntry& entry) const {
  struct stat st {};
  if (stat(JoinHostPath(host_dir, entry.host_name).c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
  DescribeEntry(st, entry);
  kept_.ApplyTo(entry);
  return true;
}

void DirectoryCache::SetStream(std::shared_ptr<StreamFile> stream, std::string host_dir) {
  stream_ = std::move(stream);
  stream_dir_ = std::move(host_dir);
}

std::optional<DirectoryEntry> DirectoryCache::StreamEntry(const std::string& host_dir,
                                                          std::string_view name) const {
  if (stream_ == nullptr || host_dir != stream_dir_ ||
      UpperAscii(std::string(name)) != kStreamFileName) {
    return std::nullopt;
  }
  DirectoryEntry entry;
  entry.host_name = kStreamFileName;
  entry.short_name = kStreamFileName;
  struct stat st {};
  if (fstat(stream_->spool_fd(), &st) != 0) return std::nullopt;
  DescribeEntry(st, entry);
  kept_.ApplyTo(entry);
  return entry;
}

// The comparison is exact in case, which suits paths built from StreamEntry's host_name.
bool DirectoryCache::IsStreamPath(const std::string& host_path) const {
  return stream_ != nullptr && host_path == JoinHostPath(stream_dir_, kStreamFileName);
}

}  // namespace pcsim::dos
