#include "platform/pcsim/dos/alias_table.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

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

// The parts an alias is made of: the basis (upper case, characters an 8.3
// name cannot hold and leading dots dropped; "_" when nothing is left) and
// the first three such characters of the last extension.
struct AliasParts {
  std::string basis;
  std::string ext;
};

AliasParts PartsOf(std::string_view host_name) {
  std::string_view rest = host_name;
  while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
  const size_t last_dot = rest.rfind('.');
  AliasParts parts;
  parts.basis = ShortChars(rest.substr(0, last_dot));
  if (last_dot != std::string_view::npos) {
    parts.ext = ShortChars(rest.substr(last_dot + 1)).substr(0, 3);
  }
  if (parts.basis.empty()) parts.basis.push_back('_');
  return parts;
}

// The numbers of one width: ~1 to ~9 keep six characters of the basis,
// ~10 to ~99 five, and so on, so that basis and tail fit in 8.
constexpr uint32_t kWidestNumber = 7;  // ~1000000 to ~9999999, no basis left

uint32_t FirstNumberOfWidth(uint32_t digits) {
  uint32_t n = 1;
  for (uint32_t i = 1; i < digits; ++i) n *= 10;
  return n;
}

std::string Alias(std::string_view prefix, uint32_t n, const std::string& ext) {
  std::string alias(prefix);
  alias += '~';
  alias += std::to_string(n);
  if (!ext.empty()) alias += "." + ext;
  return alias;
}

// Gives each entry the lowest N whose alias no other entry holds. The
// aliases that share a cut basis, a number width and an extension form a
// group, and a group's next free number only grows (names are only ever
// taken), so each group keeps where its search stopped: every taken name
// is stepped over at most once instead of once per entry.
class AliasNumbering {
 public:
  explicit AliasNumbering(std::unordered_set<std::string>& taken) : taken_(taken) {}

  std::string Next(std::string_view host_name) {
    const AliasParts parts = PartsOf(host_name);
    for (uint32_t digits = 1; digits <= kWidestNumber; ++digits) {
      const std::string_view prefix =
          std::string_view(parts.basis).substr(0, std::min<size_t>(6, 7 - digits));
      std::string group(prefix);
      group += '\0';
      group += static_cast<char>('0' + digits);
      group += parts.ext;
      const uint32_t last = FirstNumberOfWidth(digits + 1) - 1;
      uint32_t& n = next_.try_emplace(std::move(group), FirstNumberOfWidth(digits)).first->second;
      for (; n <= last; ++n) {
        std::string alias = Alias(prefix, n, parts.ext);
        if (taken_.insert(alias).second) {
          ++n;
          return alias;
        }
      }
    }
    return Alias("", FirstNumberOfWidth(kWidestNumber + 1), parts.ext);  // ten million alike
  }

 private:
  std::unordered_set<std::string>& taken_;
  std::unordered_map<std::string, uint32_t> next_;
};

}  // namespace

void DescribeEntry(const struct stat& st, DirectoryEntry& entry) {
  entry.is_directory = S_ISDIR(st.st_mode);
  entry.read_only = (st.st_mode & S_IWUSR) == 0;
  entry.attributes = entry.is_directory
                         ? kAttrDirectory
                         : (entry.read_only ? kAttrArchive | kAttrReadOnly : kAttrArchive);
  entry.size = entry.is_directory ? 0 : static_cast<uint64_t>(st.st_size);
  entry.modified = st.st_mtime;
  entry.device = st.st_dev;
  entry.inode = st.st_ino;
}

namespace {

// The short names of host names given in byte order (the order that
// decides who gets the lower numbers).
std::vector<std::string> ShortNamesOfSorted(const std::vector<std::string_view>& sorted_names) {
  std::vector<std::string> short_names(sorted_names.size());
  std::unordered_set<std::string> taken;
  taken.reserve(sorted_names.size() * 2);
  for (size_t i = 0; i < sorted_names.size(); ++i) {
    if (!IsValidShortName(sorted_names[i])) continue;
    std::string upper = UpperAscii(sorted_names[i]);
    if (taken.insert(upper).second) short_names[i] = std::move(upper);
  }
  AliasNumbering numbering(taken);
  for (size_t i = 0; i < sorted_names.size(); ++i) {
    if (short_names[i].empty()) short_names[i] = numbering.Next(sorted_names[i]);
  }
  return short_names;
}

}  // namespace

std::vector<std::string> AssignShortNames(const std::vector<std::string>& host_names) {
  std::vector<size_t> order(host_names.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return host_names[a] < host_names[b]; });
  std::vector<std::string_view> sorted;
  sorted.reserve(order.size());
  for (size_t i : order) sorted.push_back(host_names[i]);
  std::vector<std::string> sorted_short = ShortNamesOfSorted(sorted);
  std::vector<std::string> short_names(host_names.size());
  for (size_t k = 0; k < order.size(); ++k) short_names[order[k]] = std::move(sorted_short[k]);
  return short_names;
}

bool AliasTable::Load(const std::string& host_dir) {
  entries_.clear();
  by_short_name_.clear();
  by_upper_host_name_.clear();
  upper_twins_.clear();
  DIR* dir = opendir(host_dir.c_str());
  if (dir == nullptr) return false;
  const int dir_fd = dirfd(dir);
  while (const dirent* ent = readdir(dir)) {
    const char* name = ent->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    struct stat st {};
    if (fstatat(dir_fd, name, &st, 0) != 0) continue;  // links followed
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
    DirectoryEntry& entry = entries_.emplace_back();
    entry.host_name = name;
    DescribeEntry(st, entry);
  }
  closedir(dir);
  std::sort(entries_.begin(), entries_.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
    return a.host_name < b.host_name;
  });
  std::vector<std::string_view> names;
  names.reserve(entries_.size());
  for (const DirectoryEntry& e : entries_) names.push_back(e.host_name);
  std::vector<std::string> short_names = ShortNamesOfSorted(names);
  by_short_name_.reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) {
    entries_[i].short_name = std::move(short_names[i]);
    by_short_name_.emplace(entries_[i].short_name, i);
  }
  return true;
}

const DirectoryEntry* AliasTable::FindByShortName(std::string_view short_name) const {
  auto it = by_short_name_.find(UpperAscii(short_name));
  return it == by_short_name_.end() ? nullptr : &entries_[it->second];
}

// The entries are in host-name order: the exact name is a binary search;
// the upper-case index is made at the first lookup that needs it.
const DirectoryEntry* AliasTable::FindByHostName(std::string_view host_name) const {
  auto exact = std::lower_bound(
      entries_.begin(), entries_.end(), host_name,
      [](const DirectoryEntry& e, std::string_view name) { return e.host_name < name; });
  if (exact != entries_.end() && exact->host_name == host_name) return &*exact;
  IndexUpperCase();
  auto folded = by_upper_host_name_.find(UpperAscii(host_name));
  return folded == by_upper_host_name_.end() ? nullptr : &entries_[folded->second];
}

bool AliasTable::HasCaseTwin(std::string_view host_name) const {
  IndexUpperCase();
  return upper_twins_.count(UpperAscii(host_name)) != 0;
}

void AliasTable::IndexUpperCase() const {
  if (!by_upper_host_name_.empty() || entries_.empty()) return;
  by_upper_host_name_.reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) {
    std::string upper = UpperAscii(entries_[i].host_name);
    if (!by_upper_host_name_.emplace(upper, i).second) upper_twins_.insert(std::move(upper));
  }
}

}  // namespace pcsim::dos
