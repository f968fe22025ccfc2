#include "frontend/linux/recordings/screens_marker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

#include "frontend/linux/recordings/output_file.h"

namespace host {
namespace {

// More than any run writes (a screen per key wait): a bigger file is not
// a marker of ours.
constexpr size_t kMaxMarkerBytes = 16 * 1024 * 1024;

std::optional<std::vector<WrittenScreen>> ParseMarker(const std::string& text) {
  const size_t first = sizeof kScreensMarkerFirstLine - 1;
  if (text.compare(0, first, kScreensMarkerFirstLine) != 0) return std::nullopt;
  std::vector<WrittenScreen> screens;
  size_t at = first;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) break;  // a line cut short by a run that was killed
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t space = line.find(' ');
    if (space == std::string::npos) return std::nullopt;
    const std::string name = line.substr(0, space);
    const std::string number = line.substr(space + 1);
    if (!IsScreenFileName(name) || number.empty() || number.size() > 20) return std::nullopt;
    uint64_t inode = 0;
    for (char c : number) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
      inode = inode * 10 + static_cast<uint64_t>(c - '0');
    }
    screens.push_back({name, static_cast<ino_t>(inode)});
  }
  return screens;
}

}  // namespace

bool IsScreenFileName(const std::string& name) {
  constexpr size_t kSuffix = 5;  // ".json"
  if (name.size() < 3 + kSuffix || name.compare(name.size() - kSuffix, kSuffix, ".json") != 0) {
    return false;
  }
  for (size_t i = 0; i + kSuffix < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

std::optional<std::vector<WrittenScreen>> ReadScreensMarker(int dir_fd) {
  const int fd =
      openat(dir_fd, kScreensMarkerName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<std::vector<WrittenScreen>> screens;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<uint64_t>(info.st_size) <= kMaxMarkerBytes) {
    screens = ParseMarker(HeadOf(fd, static_cast<size_t>(info.st_size)));
  }
  close(fd);
  return screens;
}

bool MayRewriteAsMarker(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (info.st_size == 0) return true;
  return static_cast<uint64_t>(info.st_size) <= kMaxMarkerBytes &&
         ParseMarker(HeadOf(fd, static_cast<size_t>(info.st_size))).has_value();
}

std::string ForeignScreensEntry(int dir_fd, bool& marked) {
  const std::optional<std::vector<WrittenScreen>> screens = ReadScreensMarker(dir_fd);
  marked = screens.has_value();
  // A descriptor of its own: readdir moves the offset of the one it reads.
  const int list_fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = list_fd < 0 ? nullptr : fdopendir(list_fd);
  if (dir == nullptr) {
    if (list_fd >= 0) close(list_fd);
    return ".";  // cannot be read: nothing in it can be proven ours
  }
  std::string foreign;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    const bool regular =
        fstatat(dir_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
    bool ours = false;
    if (marked && regular && name == kScreensMarkerName) {
      ours = true;
    } else if (marked && regular) {
      for (const WrittenScreen& screen : *screens) {
        ours = ours || (screen.name == name && screen.inode == info.st_ino);
      }
    }
    if (!ours) {
      foreign = name;
      break;
    }
  }
  closedir(dir);
  return foreign;
}

}  // namespace host
