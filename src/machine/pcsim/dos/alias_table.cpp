#include "machine/pcsim/dos/alias_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <unordered_set>

#include "machine/pcsim/dos/keyed_sort.h"
#include "machine/pcsim/dos/names.h"

namespace pcsim::dos {

namespace {

// A few characters kept in place, with no allocation and no copy of a
// std::string for each of a directory's names.
template <size_t kMost>
struct ShortText {
  char chars[kMost] = {};
  uint8_t size = 0;

  std::string_view view() const { return {chars, size}; }
  bool operator==(const ShortText& other) const { return view() == other.view(); }
};

// Upper case, without the characters an 8.3 name cannot hold; at most
// kMost of them (an alias takes no more).
template <size_t kMost>
ShortText<kMost> ShortChars(std::string_view text) {
  static const auto kKept = [] {
    std::array<bool, 256> kept{};
    for (int c = 0; c < 256; ++c) kept[c] = IsShortNameChar(static_cast<char>(c));
    return kept;
  }();
  ShortText<kMost> out;
  for (char c : text) {
    if (!kKept[static_cast<unsigned char>(c)]) continue;
    out.chars[out.size++] = UpperAscii(c);
    if (out.size == kMost) break;
  }
  return out;
}

// The parts an alias is made of: the basis (upper case, characters an 8.3
// name cannot hold and leading dots dropped; "_" when nothing is left) cut
// to the six characters an alias keeps at most, and the first three such
// characters of the last extension.
struct AliasParts {
  ShortText<6> basis;
  ShortText<3> ext;

  bool operator==(const AliasParts& other) const = default;
};

AliasParts PartsOf(std::string_view host_name) {
  std::string_view rest = host_name;
  while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
  const size_t last_dot = rest.rfind('.');
  AliasParts parts;
  parts.basis = ShortChars<6>(rest.substr(0, last_dot));
  if (last_dot != std::string_view::npos) parts.ext = ShortChars<3>(rest.substr(last_dot + 1));
  if (parts.basis.size == 0) parts.basis.chars[parts.basis.size++] = '_';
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

// PREFIX~N.EXT, in a short string (at most 12 characters, which the
// string holds in place).
std::string Alias(std::string_view prefix, uint32_t n, std::string_view ext) {
  char text[32];
  size_t size = prefix.size();
  std::memcpy(text, prefix.data(), size);
  text[size++] = '~';
  char digits[12];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count > 0) text[size++] = digits[--count];
  if (!ext.empty()) {
    text[size++] = '.';
    std::memcpy(text + size, ext.data(), ext.size());
    size += ext.size();
  }
  return std::string(text, size);
}

// Gives each entry the lowest N whose alias no other entry holds. The
// aliases that share a cut basis, a number width and an extension form a
// group, and a group's next free number only grows (names are only ever
// taken), so each group keeps where its search stopped: every taken name
// is stepped over at most once instead of once per entry. Two groups never
// make the same alias (the digits after its last "~" say which group it
// is of), so the only names an alias can meet are the entries' own 8.3
// names, in `own_names`; the aliases made need no set of their own.
// Names in byte order come in runs of one basis (cut to six) and
// extension, which take their groups in turn: the run's open group is
// kept, so that an entry of a run costs no look-up of the groups that the
// run has filled.
class AliasNumbering {
 public:
  explicit AliasNumbering(const std::unordered_set<std::string>& own_names)
      : own_names_(own_names) {}

  std::string Next(std::string_view host_name) {
    const AliasParts parts = PartsOf(host_name);
    if (!has_run_ || !(parts == run_)) {
      run_ = parts;
      has_run_ = true;
      run_digits_ = 1;
      run_next_ = nullptr;
    }
    const std::string_view basis = parts.basis.view();
    const std::string_view ext = parts.ext.view();
    for (uint32_t digits = run_digits_; digits <= kWidestNumber; ++digits) {
      reached_widest_ = reached_widest_ || digits == kWidestNumber;
      const std::string_view prefix = basis.substr(0, std::min<size_t>(6, 7 - digits));
      uint32_t* n = digits == run_digits_ ? run_next_ : nullptr;
      if (n == nullptr) {
        std::string group(prefix);
        group += '\0';
        group += static_cast<char>('0' + digits);
        group += ext;
        n = &next_.try_emplace(std::move(group), FirstNumberOfWidth(digits)).first->second;
      }
      const uint32_t last = FirstNumberOfWidth(digits + 1) - 1;
      for (; *n <= last; ++*n) {
        std::string alias = Alias(prefix, *n, ext);
        if (own_names_.empty() || own_names_.count(alias) == 0) {
          ++*n;
          run_digits_ = digits;
          run_next_ = n;
          return alias;
        }
      }
    }
    return Alias("", FirstNumberOfWidth(kWidestNumber + 1), ext);  // ten million alike
  }

  // Whether an entry was numbered in a group of the widest numbers, whose
  // prefix is empty: every basis of one extension shares it.
  bool reached_widest() const { return reached_widest_; }

 private:
  const std::unordered_set<std::string>& own_names_;
  std::unordered_map<std::string, uint32_t> next_;  // stable: the run keeps a pointer
  AliasParts run_;  // the basis cut to six and the extension of the last entry
  bool has_run_ = false;
  uint32_t run_digits_ = 1;       // its first group with a number left
  uint32_t* run_next_ = nullptr;  // that group's next number
  bool reached_widest_ = false;
};

uint64_t NameHash(std::string_view name) { return std::hash<std::string_view>{}(name); }

// The indices of a hash index that carry `hash`, in ascending order.
class WithHash {
 public:
  using Index = std::vector<std::pair<uint64_t, uint32_t>>;
  WithHash(const Index& index, uint64_t hash)
      : begin_(std::lower_bound(index.begin(), index.end(), std::make_pair(hash, uint32_t{0}))),
        end_(std::upper_bound(begin_, index.end(), std::make_pair(hash, UINT32_MAX))) {}

  class Iterator {
   public:
    explicit Iterator(Index::const_iterator at) : at_(at) {}
    uint32_t operator*() const { return at_->second; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    Index::const_iterator at_;
  };
  Iterator begin() const { return Iterator(begin_); }
  Iterator end() const { return Iterator(end_); }

 private:
  Index::const_iterator begin_;
  Index::const_iterator end_;
};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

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

// The short names of `count` host names given in byte order (the order
// that decides who gets the lower numbers), `name_at(i)` the i-th: each
// handed to `take(i, short_name)`. True unless an alias was numbered in
// a group of the widest numbers.
template <typename NameAt, typename Take>
bool ShortNamesOfSorted(size_t count, NameAt name_at, Take take) {
  std::vector<bool> own(count);
  std::unordered_set<std::string> own_names;
  for (size_t i = 0; i < count; ++i) {
    if (!IsValidShortName(name_at(i))) continue;
    std::string upper = UpperAscii(name_at(i));
    if (own_names.insert(upper).second) {
      own[i] = true;
      take(i, std::move(upper));
    }
  }
  AliasNumbering numbering(own_names);
  for (size_t i = 0; i < count; ++i) {
    if (!own[i]) take(i, numbering.Next(name_at(i)));
  }
  return !numbering.reached_widest();
}

// Whether `name`'s alias parts could bear on those of `key`: the same
// extension and the same first character of the basis. An alias is
// numbered within the groups of its own basis and extension; two bases
// that begin alike share the groups whose prefix they share, down to the
// first character, and only the widest numbers (of no basis at all) join
// bases that begin with different characters.
bool PartsMeet(const AliasParts& parts, const AliasParts& key) {
  return parts.ext == key.ext && parts.basis.chars[0] == key.basis.chars[0];
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::vector<std::string> AssignShortNames(const std::vector<std::string>& host_names) {
  std::vector<size_t> order(host_names.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return host_names[a] < host_names[b]; });
  std::vector<std::string> short_names(host_names.size());
  ShortNamesOfSorted(
      order.size(), [&](size_t k) -> std::string_view { return host_names[order[k]]; },
      [&](size_t k, std::string name) { short_names[order[k]] = std::move(name); });
  return short_names;
}

void AliasTable::Clear() {
  names_.clear();
  entries_.clear();
  by_short_name_.clear();
  by_upper_host_name_.clear();
  folded_scans_ = 0;
  found_.clear();
}

void AliasTable::Add(std::string_view name, bool is_directory) {
  entries_.push_back(Entry{
      static_cast<uint32_t>(names_.size()), static_cast<uint16_t>(name.size()), is_directory, {}});
  names_.append(name);
}

template <typename Keep>
bool AliasTable::ReadEntries(const std::string& host_dir, Keep keep) {
  DIR* dir = opendir(host_dir.c_str());
  if (dir == nullptr) return false;
  const int dir_fd = dirfd(dir);
  while (const dirent* ent = readdir(dir)) {
    const char* name = ent->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (!keep(std::string_view(name))) continue;
    bool is_directory = ent->d_type == DT_DIR;
    if (ent->d_type == DT_LNK || ent->d_type == DT_UNKNOWN) {
      struct stat st {};
      if (fstatat(dir_fd, name, &st, 0) != 0) continue;  // links followed
      if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
      is_directory = S_ISDIR(st.st_mode);
    } else if (ent->d_type != DT_REG && ent->d_type != DT_DIR) {
      continue;  // a FIFO, device or socket
    }
    Add(name, is_directory);
  }
  closedir(dir);
  names_.shrink_to_fit();
  entries_.shrink_to_fit();
  return true;
}

bool AliasTable::NameEntries() {
  SortByHostName();
  const bool below_widest = ShortNamesOfSorted(
      entries_.size(), [this](size_t i) { return HostNameAt(i); },
      [this](size_t i, const std::string& name) {
        const size_t size = std::min(name.size(), sizeof entries_[i].short_name - 1);
        std::memcpy(entries_[i].short_name, name.data(), size);
        entries_[i].short_name[size] = '\0';
      });
  by_short_name_.reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) {
    by_short_name_.emplace_back(NameHash(ShortNameAt(i)), static_cast<uint32_t>(i));
  }
  SortByKey(by_short_name_.data(), by_short_name_.size());
  return below_widest;
}

bool AliasTable::Load(const std::string& host_dir) {
  Clear();
  if (!ReadEntries(host_dir, [](std::string_view) { return true; })) return false;
  NameEntries();
  return true;
}

AliasTable::PartLoad AliasTable::LoadFor(const std::string& host_dir, std::string_view name) {
  Clear();
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
    return PartLoad::NeedsWhole;
  }
  if (IsValidShortName(name)) {
    const PartLoad variants = LoadCaseVariants(host_dir, name);
    if (variants != PartLoad::NeedsWhole) return variants;
    Clear();
  }
  const AliasParts key = PartsOf(name);
  // A basis that begins with "~" may be a number of the widest groups.
  if (key.basis.chars[0] == '~') return PartLoad::NeedsWhole;
  if (!ReadEntries(host_dir, [&key](std::string_view n) { return PartsMeet(PartsOf(n), key); })) {
    return PartLoad::Unreadable;
  }
  return NameEntries() ? PartLoad::Loaded : PartLoad::NeedsWhole;
}

// An 8.3 name is its own short name unless a name that differs from it
// only in case comes earlier in byte order, and no alias takes it; so the
// names that differ from it only in case (at most 2^11 of them, tried one
// by one) decide its entry and its short name without a listing. An alias
// ("NAME~1.TXT") that no such name holds is some long name's, which takes
// the listing.
AliasTable::PartLoad AliasTable::LoadCaseVariants(const std::string& host_dir,
                                                  std::string_view name) {
  const int dir_fd = open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return PartLoad::Unreadable;  // as a listing fails
  std::vector<size_t> letters;
  for (size_t i = 0; i < name.size(); ++i) {
    if (IsAsciiLetter(name[i])) letters.push_back(i);
  }
  struct Variant {
    std::string name;
    bool is_directory;
    dev_t device;
    ino_t inode;
  };
  std::vector<Variant> found;
  std::string variant(name);
  for (uint32_t mask = 0; mask < (1u << letters.size()); ++mask) {
    for (size_t k = 0; k < letters.size(); ++k) {
      const char c = UpperAscii(variant[letters[k]]);
      variant[letters[k]] = (mask >> k & 1) != 0 ? c : static_cast<char>(c - 'A' + 'a');
    }
    struct stat st {};
    if (fstatat(dir_fd, variant.c_str(), &st, 0) != 0) continue;  // links followed
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
    found.push_back({variant, S_ISDIR(st.st_mode), st.st_dev, st.st_ino});
  }
  close(dir_fd);
  // One file under two of the names: a file system that ignores case
  // (or a hard link); which name it stores only the listing says.
  for (size_t i = 0; i < found.size(); ++i) {
    for (size_t j = i + 1; j < found.size(); ++j) {
      if (found[i].device == found[j].device && found[i].inode == found[j].inode) {
        return PartLoad::NeedsWhole;
      }
    }
  }
  std::sort(found.begin(), found.end(),
            [](const Variant& a, const Variant& b) { return a.name < b.name; });
  if (found.empty() && name.find('~') != std::string_view::npos) return PartLoad::NeedsWhole;
  // The later names of the case get aliases, which depend on the others.
  for (size_t i = 1; i < found.size(); ++i) {
    if (found[i].name == name) return PartLoad::NeedsWhole;
  }
  for (const Variant& v : found) Add(v.name, v.is_directory);
  NameEntries();
  return PartLoad::Loaded;
}

namespace {

// The eight bytes of `name` from `from` (zeros past its end) as one number
// whose first byte is the highest, so that numbers order as the bytes do.
uint64_t BigEndianKey(std::string_view name, size_t from) {
  uint64_t key = 0;
  if (from + 8 <= name.size() && std::endian::native == std::endian::little) {
    std::memcpy(&key, name.data() + from, sizeof key);
    return __builtin_bswap64(key);
  }
  for (size_t k = from; k < from + 8; ++k) {
    key = key << 8 | (k < name.size() ? static_cast<unsigned char>(name[k]) : 0u);
  }
  return key;
}

}  // namespace

// Byte order, as std::string_view compares, eight bytes at a time: the
// names are sorted by their first eight bytes read as one number, then
// each run of names alike in those by the next eight, and so on. The
// names of a directory often begin alike ("Long file name 000001.txt",
// ...), which a comparison of whole names would step over each time.
// (Names hold no NUL, so the zeros that pad a short name order it before
// the longer ones, as byte order does; a run whose bytes end in a zero
// has ended, since no two names are alike.)
void AliasTable::SortByHostName() {
  const std::string_view names(names_);
  std::vector<std::pair<uint64_t, uint32_t>> keyed(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) keyed[i].second = static_cast<uint32_t>(i);
  struct Run {
    size_t begin, end, depth;
  };
  std::vector<Run> runs = {{0, keyed.size(), 0}};
  while (!runs.empty()) {
    const Run run = runs.back();
    runs.pop_back();
    for (size_t i = run.begin; i < run.end; ++i) {
      const Entry& e = entries_[keyed[i].second];
      const std::string_view name = names.substr(e.name_offset, e.name_size);
      keyed[i].first = BigEndianKey(name, run.depth);
    }
    SortByKey(keyed.data() + run.begin, run.end - run.begin);
    for (size_t i = run.begin; i < run.end;) {
      size_t j = i + 1;
      while (j < run.end && keyed[j].first == keyed[i].first) ++j;
      if (j - i > 1 && (keyed[i].first & 0xFF) != 0) runs.push_back({i, j, run.depth + 8});
      i = j;
    }
  }
  std::vector<Entry> sorted;
  sorted.reserve(entries_.size());
  for (const auto& [key, i] : keyed) sorted.push_back(entries_[i]);
  entries_ = std::move(sorted);
}

std::string_view AliasTable::HostNameAt(size_t i) const {
  return std::string_view(names_).substr(entries_[i].name_offset, entries_[i].name_size);
}

std::string_view AliasTable::ShortNameAt(size_t i) const { return entries_[i].short_name; }

DirectoryEntry AliasTable::EntryAt(size_t i) const {
  DirectoryEntry entry;
  entry.host_name = HostNameAt(i);
  entry.short_name = ShortNameAt(i);
  entry.is_directory = entries_[i].is_directory;
  entry.attributes = entry.is_directory ? kAttrDirectory : kAttrArchive;
  return entry;
}

const DirectoryEntry* AliasTable::Found(size_t i) const {
  auto [it, made] = found_.try_emplace(static_cast<uint32_t>(i));
  if (made) it->second = EntryAt(i);
  return &it->second;
}

const DirectoryEntry* AliasTable::FindByShortName(std::string_view short_name) const {
  const std::string upper = UpperAscii(short_name);
  for (uint32_t i : WithHash(by_short_name_, NameHash(upper))) {
    if (ShortNameAt(i) == upper) return Found(i);
  }
  return nullptr;
}

// The entries are in host-name order: the exact name is a binary search.
const DirectoryEntry* AliasTable::FindByHostName(std::string_view host_name) const {
  size_t low = 0;
  size_t high = entries_.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (HostNameAt(middle) < host_name) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low < entries_.size() && HostNameAt(low) == host_name) return Found(low);
  const std::vector<uint32_t> folded = FoldedMatches(host_name, 1);
  return folded.empty() ? nullptr : Found(folded.front());
}

bool AliasTable::HasCaseTwin(std::string_view host_name) const {
  return FoldedMatches(host_name, 2).size() == 2;
}

std::vector<uint32_t> AliasTable::FoldedMatches(std::string_view host_name, size_t most) const {
  std::vector<uint32_t> matches;
  if (by_upper_host_name_.empty() && ++folded_scans_ <= kFoldedScans) {
    for (size_t i = 0; i < entries_.size() && matches.size() < most; ++i) {
      if (SameIgnoringCase(HostNameAt(i), host_name)) matches.push_back(static_cast<uint32_t>(i));
    }
    return matches;
  }
  IndexUpperCase();
  // The indices of one hash are in host-name order.
  for (uint32_t i : WithHash(by_upper_host_name_, NameHash(UpperAscii(host_name)))) {
    if (matches.size() < most && SameIgnoringCase(HostNameAt(i), host_name)) matches.push_back(i);
  }
  return matches;
}

void AliasTable::IndexUpperCase() const {
  if (!by_upper_host_name_.empty() || entries_.empty()) return;
  by_upper_host_name_.reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) {
    by_upper_host_name_.emplace_back(NameHash(UpperAscii(HostNameAt(i))), static_cast<uint32_t>(i));
  }
  SortByKey(by_upper_host_name_.data(), by_upper_host_name_.size());
}

}  // namespace pcsim::dos
