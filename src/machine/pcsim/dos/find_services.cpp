// The disk transfer area and the directory search (find first, find next).
//
// The DTA as DOS lays it out for a search, 43 bytes:
//   00h     drive letter of the search
//   01h-0Bh the pattern in FCB form (name 8, extension 3, '?' wildcards)
//   0Ch     the search attributes
//   0Dh-0Eh the number of the next directory entry to look at
//   0Fh-12h which search this is (DOS keeps the directory's cluster here;
//           the kernel keeps the id of the host directory it searches)
//   13h-14h reserved (the kernel keeps the high word of the entry number,
//           as a host directory may hold more than 65535 entries)
//   15h     attributes of the entry found
//   16h     its time, 18h its date (packed)
//   1Ah     its size (32 bits)
//   1Eh     its short name, zero-terminated (13 bytes)
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "machine/pcsim/dos/dos_errors.h"
#include "machine/pcsim/dos/dos_time.h"
#include "machine/pcsim/dos/kernel_state.h"
#include "machine/pcsim/dos/names.h"
#include "machine/pcsim/machine.h"
#include "machine/pcsim/memory.h"

namespace pcsim::dos {

namespace {

constexpr uint32_t kDtaSize = 43;
// Entries with these bits are found only when the search asks for them.
constexpr uint8_t kAttrAskedFor = kAttrHidden | kAttrSystem | kAttrDirectory;

uint16_t ReadWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void WriteWord(uint8_t* p, uint16_t v) {
  p[0] = LowByte(v);
  p[1] = HighByte(v);
}
uint32_t ReadDword(const uint8_t* p) {
  return ReadWord(p) | (static_cast<uint32_t>(ReadWord(p + 2)) << 16);
}
void WriteDword(uint8_t* p, uint32_t v) {
  WriteWord(p, static_cast<uint16_t>(v & 0xFFFF));
  WriteWord(p + 2, static_cast<uint16_t>(v >> 16));
}

uint32_t NextIndex(const uint8_t* dta) {
  return ReadWord(dta + 0x0D) | (static_cast<uint32_t>(ReadWord(dta + 0x13)) << 16);
}
void SetNextIndex(uint8_t* dta, uint32_t index) {
  WriteWord(dta + 0x0D, static_cast<uint16_t>(index & 0xFFFF));
  WriteWord(dta + 0x13, static_cast<uint16_t>(index >> 16));
}

enum class Found : uint8_t { Entry, NoMore, Unreadable };

// Looks for the next match from entry `index` on and fills the DTA. The
// entries a search walks, in order: "." and ".." in a directory below the
// root (as DOS keeps them at the start of every subdirectory), then the
// host entries in the alias table's order, each taken from the host anew
// when its name matches.
Found FindFrom(KernelState& state, uint8_t* dta, const SearchedDirectory& directory,
               uint32_t index) {
  const AliasTable* table = state.directories.Table(directory.host_dir);
  if (table == nullptr) return Found::Unreadable;
  FcbName pattern;
  std::memcpy(pattern.data(), dta + 0x01, pattern.size());
  const uint8_t mask = dta[0x0C];
  const size_t dots = directory.below_root ? 2 : 0;
  for (size_t i = index; i < dots + table->size(); ++i) {
    // The pattern first: only a match is copied and looked at on the host.
    const std::string_view dot_name = i == 0 ? "." : "..";
    const std::string_view short_name = i < dots ? dot_name : table->ShortNameAt(i - dots);
    if (!MatchesPattern(pattern, ToFcbName(short_name))) continue;
    DirectoryEntry entry;
    if (i < dots) {
      entry.host_name = entry.short_name = dot_name;
      struct stat st {};
      stat(directory.host_dir.c_str(), &st);
      DescribeEntry(st, entry);
      entry.is_directory = true;
      entry.attributes = kAttrDirectory;
    } else {
      entry = table->EntryAt(i - dots);
      if (!state.directories.Refresh(directory.host_dir, entry)) continue;
    }
    const uint8_t attributes = entry.is_directory ? kAttrDirectory : entry.attributes;
    if ((attributes & ~mask & kAttrAskedFor) != 0) continue;
    SetNextIndex(dta, static_cast<uint32_t>(i + 1));
    dta[0x15] = attributes;
    const PackedDateTime packed = PackDateTime(entry.modified);
    WriteWord(dta + 0x16, packed.time);
    WriteWord(dta + 0x18, packed.date);
    WriteDword(dta + 0x1A, static_cast<uint32_t>(std::min<uint64_t>(entry.size, 0xFFFFFFFF)));
    std::memset(dta + 0x1E, 0, 13);
    std::memcpy(dta + 0x1E, entry.short_name.data(), std::min<size_t>(entry.short_name.size(), 12));
    return Found::Entry;
  }
  return Found::NoMore;
}

}  // namespace

uint32_t SearchTable::Start(SearchedDirectory directory) {
  const uint32_t id = next_id_++;
  if (next_id_ == 0) next_id_ = 1;
  searches_[id] = std::move(directory);
  while (searches_.size() > kKept) searches_.erase(searches_.begin());
  return id;
}

const SearchedDirectory* SearchTable::Find(uint32_t id) const {
  auto it = searches_.find(id);
  return it == searches_.end() ? nullptr : &it->second;
}

// 1Ah: the DTA becomes DS:DX.
void SetDta(KernelState& state, ServiceRegisters& regs) { state.dta = {regs.dx, regs.ds}; }

// 2Fh: ES:BX = the DTA.
void GetDta(KernelState& state, ServiceRegisters& regs) {
  regs.es = state.dta.segment;
  regs.bx = state.dta.offset;
}

// 4Eh: find the first entry that matches the pattern at DS:DX and the
// attributes in CX. Files without hidden, system or directory bits always
// match; entries with them only when CX asks for them; the volume label
// only when CX is 08h alone (the drives have none: 18).
void FindFirst(KernelState& state, ServiceRegisters& regs) {
  std::string name;
  if (uint16_t error = ReadName(state, regs.ds, regs.dx, name)) return Fail(regs, error);
  uint8_t* dta = state.machine.memory().Resolve(state.dta.segment, state.dta.offset, kDtaSize);
  if (dta == nullptr) return Fail(regs, kErrorBadAddress);
  ResolvedPath path;
  if (uint16_t error = state.drives.Resolve(name, PathUse::Pattern, path)) return Fail(regs, error);
  const uint8_t mask = LowByte(regs.cx);
  const SearchedDirectory directory{path.parent_host, !path.parent.empty()};
  if (state.directories.Table(directory.host_dir) == nullptr) return Fail(regs, kErrorPathNotFound);
  // A name that ends in a separator names no entry.
  if (path.final_name.empty() || mask == kAttrVolume) return Fail(regs, kErrorNoMoreFiles);
  std::memset(dta, 0, 0x15);
  dta[0x00] = static_cast<uint8_t>('A' + path.drive);
  const FcbName pattern = ToFcbName(path.final_name);
  std::memcpy(dta + 0x01, pattern.data(), pattern.size());
  dta[0x0C] = mask;
  WriteDword(dta + 0x0F, state.searches.Start(directory));
  if (FindFrom(state, dta, directory, 0) != Found::Entry) return Fail(regs, kErrorNoMoreFiles);
  regs.ax = 0;
  Succeed(regs);
}

// 4Fh: the next match of the search whose state the DTA holds.
void FindNext(KernelState& state, ServiceRegisters& regs) {
  uint8_t* dta = state.machine.memory().Resolve(state.dta.segment, state.dta.offset, kDtaSize);
  if (dta == nullptr) return Fail(regs, kErrorBadAddress);
  const SearchedDirectory* search = state.searches.Find(ReadDword(dta + 0x0F));
  if (search == nullptr) return Fail(regs, kErrorNoMoreFiles);
  if (FindFrom(state, dta, *search, NextIndex(dta)) != Found::Entry) {
    return Fail(regs, kErrorNoMoreFiles);
  }
  regs.ax = 0;
  Succeed(regs);
}

}  // namespace pcsim::dos
