// Paths as the long-name services (71xxh) read them: every component is
// matched against the host names of its directory without regard to case,
// and against the short names (the aliases) as well, with no cutting to
// 8.3 and no skipping of spaces.
//
// A host name that cannot be a long name is reachable by its short name
// only: one that holds a character a long name cannot hold (\ / : * ? " <
// > | or a control character), or one that differs from another name of
// its directory only in case (neither of the two is meant more than the
// other).
//
// A path without its drive and leading backslash holds at most 255
// characters, in its long form and in its short form alike (so that the
// whole, "C:\" and the terminating zero included, fits the 260 bytes a
// long-name program keeps for a path).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/pcsim/dos/alias_table.h"
#include "machine/pcsim/dos/directory_cache.h"
#include "machine/pcsim/dos/drives.h"

namespace pcsim::dos {

struct KernelState;

constexpr size_t kLongestLongPath = 255;

// Path resolution reads directories through the kernel's directory cache
// and hands on entries as the host has them now, with what the program set
// on a protected drive (directory_cache.h).
//
// The entry a long-name service means by `name` in a directory: the one
// whose host name matches it without regard to case, when that host name
// can be a long name; else the one whose short name it is; nullptr when
// there is none.
const DirectoryEntry* FindLongOrShort(const AliasTable& table, std::string_view name);

// How the long-name services show an entry: its host name when that can
// be a long name, else its short name.
std::string LongNameOf(const AliasTable& table, const DirectoryEntry& entry);

// Reads the zero-terminated name at seg:off for a long-name service (at
// most 259 characters; trailing spaces are dropped): 0, or 9 for an
// unreachable pointer, 3 for a name that runs on.
uint16_t ReadLongName(KernelState& state, uint16_t segment, uint16_t offset, std::string& out);

struct LongPath {
  // As the plain services see it: `parent` in short names, `final_name` the
  // short name of an existing entry, else the name as given (the host name
  // a new entry gets), or the upper-case name of a device.
  ResolvedPath resolved;
  // The final name matches host names that differ only in case: it names
  // none of them, and no new entry may take it.
  bool final_name_taken = false;
};

// 0 and the path, or the DOS error: 2 for an empty name, 3 for an unknown
// drive, a character a long name cannot hold, a directory component that
// names no directory or a path that is too long. Wildcards in the final
// component name no entry (2).
uint16_t ResolveLongPath(const DriveTable& drives, DirectoryCache& directories,
                         std::string_view dos_path, LongPath& out);

// The entry of `drive` given by its short components (a directory, or a
// file as the last), in long names ("Long Directory\SUB\Read Me.txt"); the
// components as given where the host tree does not hold them.
std::string LongDirectoryPath(const DriveTable& drives, DirectoryCache& directories, uint8_t drive,
                              const std::vector<std::string>& components);

// The path as DOS spells it in full, without looking at the host: the
// drive, the current directory of the drive (in short names) unless the
// path starts at the root, the components with "." and ".." resolved, all
// upper-cased ("C:\GAMES\LONG NAME.TXT"). 0, or 3 for an unknown drive, a
// character a long name cannot hold (wildcards may stand) or a result too
// long.
uint16_t SpellFullPath(const DriveTable& drives, std::string_view dos_path, std::string& out);

}  // namespace pcsim::dos
