#include "platform/pcsim/dos/alias_table.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "platform/pcsim/dos/names.h"

namespace pcsim::dos {

namespace {

// Upper case, without the characters an 8.3 name cannot hold.
std::string ShortChars(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (IsShortNameChar(c)) out += UpperAscii(c);
  }
  return out;
}

std::string MakeAlias(std::string_view host_name, const std::set<std::string>& taken) {
  std::string_view rest = host_name;
  while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
  const size_t last_dot = rest.rfind('.');
  std::string basis = ShortChars(rest.substr(0, last_dot));
  std::string ext;
  if (last_dot != std::string_view::npos) ext = ShortChars(rest.substr(last_dot + 1)).substr(0, 3);
  if (basis.empty()) basis = "_";
  for (uint32_t n = 1;; ++n) {
    const std::string tail = "~" + std::to_string(n);
    std::string alias = basis.substr(0, std::min<size_t>(6, 8 - tail.size())) + tail;
    if (!ext.empty()) alias += "." + ext;
    if (taken.count(alias) == 0) return alias;
  }
}

}  // namespace

std::vector<std::string> AssignShortNames(const std::vector<std::string>& host_names) {
  std::vector<std::string> short_names(host_names.size());
  std::vector<size_t> order(host_names.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return host_names[a] < host_names[b]; });
  std::set<std::string> taken;
  for (size_t i : order) {
    if (!IsValidShortName(host_names[i])) continue;
    std::string upper = UpperAscii(host_names[i]);
    if (taken.insert(upper).second) short_names[i] = std::move(upper);
  }
  for (size_t i : order) {
    if (!short_names[i].empty()) continue;
    short_names[i] = MakeAlias(host_names[i], taken);
    taken.insert(short_names[i]);
  }
  return short_names;
}

bool AliasTable::Load(const std::string& host_dir) {
  entries_.clear();
  DIR* dir = opendir(host_dir.c_str());
  if (dir == nullptr) return false;
  std::string base = host_dir;
  if (base.empty() || base.back() != '/') base += '/';
  while (const dirent* ent = readdir(dir)) {
    const std::string name = ent->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (stat((base + name).c_str(), &st) != 0) continue;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
    DirectoryEntry entry;
    entry.host_name = name;
    entry.is_directory = S_ISDIR(st.st_mode);
    entry.read_only = (st.st_mode & S_IWUSR) == 0;
    entry.size = entry.is_directory ? 0 : static_cast<uint64_t>(st.st_size);
    entry.modified = st.st_mtime;
    entries_.push_back(std::move(entry));
  }
  closedir(dir);
  std::sort(entries_.begin(), entries_.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.host_name < b.host_name; });
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const DirectoryEntry& e : entries_) names.push_back(e.host_name);
  std::vector<std::string> short_names = AssignShortNames(names);
  for (size_t i = 0; i < entries_.size(); ++i) entries_[i].short_name = std::move(short_names[i]);
  return true;
}

const DirectoryEntry* AliasTable::FindByShortName(std::string_view short_name) const {
  const std::string upper = UpperAscii(short_name);
  for (const DirectoryEntry& e : entries_) {
    if (e.short_name == upper) return &e;
  }
  return nullptr;
}

const DirectoryEntry* AliasTable::FindByHostName(std::string_view host_name) const {
  for (const DirectoryEntry& e : entries_) {
    if (e.host_name == host_name) return &e;
  }
  const std::string upper = UpperAscii(host_name);
  for (const DirectoryEntry& e : entries_) {
    if (UpperAscii(e.host_name) == upper) return &e;
  }
  return nullptr;
}

}  // namespace pcsim::dos
