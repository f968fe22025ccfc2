// The marker --screens leaves in its directory: a file that says tickwave
// made the directory's screens and lists each of them as it was when
// written (its inode, size and modification time), so that a later run
// removes only what it can prove an earlier run wrote and nobody changed
// since, never a user's 2023.json, nor a file put in a removed screen's
// place (which may get its inode), nor a screen edited in place.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

#include <optional>
#include <string>
#include <vector>

namespace host {

constexpr char kScreensMarkerName[] = ".tickwave-screens";
// The marker's first line; then one line per screen, once it is written:
// "001.json 1234567 4023 1700000000123456789" (inode, bytes, modification
// time in ns). An earlier release wrote "001.json 1234567": such a screen
// is not proven unchanged and is never removed.
constexpr char kScreensMarkerFirstLine[] = "tickwave screens\n";

struct WrittenScreen {
  std::string name;  // "001.json"
  ino_t inode;
  bool complete = false;  // size and time known
  off_t size_bytes = 0;
  int64_t mtime_ns = 0;
};

// The marker's line for a screen just written, from its status.
std::string ScreensMarkerLine(const std::string& name, const struct stat& info);

// Whether the file of status `info` is that screen, unchanged.
bool IsUnchangedScreen(const WrittenScreen& screen, const struct stat& info);

// Whether `name` is one of the numbered screens --screens writes: three or
// more digits and ".json".
bool IsScreenFileName(const std::string& name);

// The screens the marker in the directory open at `dir_fd` lists; nullopt
// when the directory holds no marker of ours.
std::optional<std::vector<WrittenScreen>> ReadScreensMarker(int dir_fd);

// Whether the file open at `fd` (for reading) may be rewritten as the
// marker: a regular file that is empty or a marker of ours.
bool MayRewriteAsMarker(int fd);

// The first entry of the directory open at `dir_fd` that is neither the
// marker nor a screen it lists, unchanged (IsUnchangedScreen): the user's,
// which --screens never removes. "" when there is none;
// `marked` says whether the directory holds the marker.
std::string ForeignScreensEntry(int dir_fd, bool& marked);

}  // namespace host
