/*
 * Writes and reads the lines by which a screens directory proves which files an earlier run made.
 * ReadScreensMarker turns the marker into a list, and ForeignScreensEntry holds each directory
 * entry against it by name and status, stopping at the first one it cannot account for. Doubt
 * counts against ownership: a malformed line voids the whole marker, and an unreadable directory
 * is reported as foreign.
 */
#include "frontend/linux/recordings/screens_marker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "frontend/linux/recordings/output_file.h"

namespace host {
namespace {

// More than any run writes (a screen per key wait): a bigger file is not
// a marker of ours.
constexpr size_t kMaxMarkerBytes = 16 * 1024 * 1024;

int64_t MtimeNs(const struct stat& info) {
  return static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

bool ParseNumber(const std::string& text, uint64_t& value) {
  // Nineteen digits at most, since the largest such number is still below 2^64 and the sum below
  // cannot overflow.
  if (text.empty() || text.size() > 19) return false;
  value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

std::optional<std::vector<WrittenScreen>> ParseMarker(const std::string& text) {
  const size_t first = sizeof kScreensMarkerFirstLine - 1;
  if (text.compare(0, first, kScreensMarkerFirstLine) != 0) return std::nullopt;
  std::vector<WrittenScreen> screens;
  size_t at = first;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    // The complete lines before it still count, so the screens they list stay provable.
    if (end == std::string::npos) break;  // a line cut short by a run that was killed
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    std::vector<std::string> fields;
    // Running up to and including line.size() keeps an empty field after a trailing space, which
    // ParseNumber then refuses. For "001.json 12" the fields start at 0 and 9, and from = 12 ends
    // the loop.
    for (size_t from = 0; from <= line.size();) {
      const size_t space = std::min(line.find(' ', from), line.size());
      fields.push_back(line.substr(from, space - from));
      from = space + 1;
    }
    if ((fields.size() != 2 && fields.size() != 4) || !IsScreenFileName(fields[0])) {
      return std::nullopt;
    }
    // Stays zero where a two-field line gives no size and time; complete is then false, so the
    // zeros are never compared.
    uint64_t numbers[3] = {};
    for (size_t i = 1; i < fields.size(); ++i) {
      if (!ParseNumber(fields[i], numbers[i - 1])) return std::nullopt;
    }
    WrittenScreen screen{fields[0], static_cast<ino_t>(numbers[0])};
    screen.complete = fields.size() == 4;
    screen.size_bytes = static_cast<off_t>(numbers[1]);
    screen.mtime_ns = static_cast<int64_t>(numbers[2]);
    screens.push_back(screen);
  }
  return screens;
}

}  // namespace

std::string ScreensMarkerLine(const std::string& name, const struct stat& info) {
  return name + " " + std::to_string(info.st_ino) + " " + std::to_string(info.st_size) + " " +
         std::to_string(MtimeNs(info)) + "\n";
}

bool IsUnchangedScreen(const WrittenScreen& screen, const struct stat& info) {
  // The inode alone would not do, as a new file can get a removed one's number; size and time must
  // match as well.
  return screen.complete && S_ISREG(info.st_mode) && info.st_ino == screen.inode &&
         info.st_size == screen.size_bytes && MtimeNs(info) == screen.mtime_ns;
}

bool IsScreenFileName(const std::string& name) {
  constexpr size_t kSuffix = 5;  // ".json"
  // The shortest name is 8 characters: "001.json" passes, "01.json" with 7 does not.
  if (name.size() < 3 + kSuffix || name.compare(name.size() - kSuffix, kSuffix, ".json") != 0) {
    return false;
  }
  for (size_t i = 0; i + kSuffix < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

std::optional<std::vector<WrittenScreen>> ReadScreensMarker(int dir_fd) {
  // O_NONBLOCK keeps the open from hanging on a FIFO of that name, and O_NOFOLLOW refuses a
  // symbolic link; the type is checked on the descriptor afterwards.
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

// An empty file passes without parsing because it has no first line to recognise, yet nothing in
// it can be lost.
bool MayRewriteAsMarker(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (info.st_size == 0) return true;
  return static_cast<uint64_t>(info.st_size) <= kMaxMarkerBytes &&
         ParseMarker(HeadOf(fd, static_cast<size_t>(info.st_size))).has_value();
}

std::string ForeignScreensEntry(int dir_fd, bool& marked) {
  const std::optional<std::vector<WrittenScreen>> screens = ReadScreensMarker(dir_fd);
  // Set before the directory is listed, so it holds even when the listing fails.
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
    // The entry itself is examined, not a link's target, so a symbolic link named like a listed
    // screen counts as foreign.
    const bool regular =
        fstatat(dir_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
    bool ours = false;
    // Without a valid marker nothing is ours, not even a file with the marker's name.
    if (marked && regular && name == kScreensMarkerName) {
      ours = true;
    } else if (marked && regular) {
      for (const WrittenScreen& screen : *screens) {
        // One matching line is enough, so a name listed twice is ours if either line fits the
        // file.
        ours = ours || (screen.name == name && IsUnchangedScreen(screen, info));
      }
    }
    if (!ours) {
      foreign = name;
      break;
    }
  }
  // Closes list_fd too, which the stream took over in fdopendir; dir_fd stays open for the caller.
  closedir(dir);
  return foreign;
}

}  // namespace host
