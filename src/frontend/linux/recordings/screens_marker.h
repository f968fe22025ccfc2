// The marker --screens leaves in its directory: a file that says tickwave
// made the directory's screens and lists each of them with its inode, so
// that a later run removes only what it can prove an earlier run wrote,
// never a user's 2023.json.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace host {

constexpr char kScreensMarkerName[] = ".tickwave-screens";
// The marker's first line; then one line per screen: "001.json 1234567".
constexpr char kScreensMarkerFirstLine[] = "tickwave screens\n";

struct WrittenScreen {
  std::string name;  // "001.json"
  ino_t inode;
};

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
// marker nor a screen it lists (the same name, a regular file, the same
// inode): the user's, which --screens never removes. "" when there is none;
// `marked` says whether the directory holds the marker.
std::string ForeignScreensEntry(int dir_fd, bool& marked);

}  // namespace host
