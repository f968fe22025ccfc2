#include "frontend/linux/film/trusted_module.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace host {
namespace {

std::string OwnerText(uid_t owner) { return "user " + std::to_string(owner); }

// Why the entry at `path` with status `info` is not trusted; "" when it is.
// `is_file`: the file itself; `holds_file`: the directory the file is in.
std::string Distrust(const std::string& path, const struct stat& info, uid_t user, bool is_file,
                     bool holds_file) {
  if (info.st_uid != 0 && info.st_uid != user) {
    return path + " belongs to " + OwnerText(info.st_uid) + ", neither root nor the user running " +
           "the program";
  }
  const bool others_write = (info.st_mode & S_IWOTH) != 0;
  const bool group_writes = (info.st_mode & S_IWGRP) != 0;
  if (!others_write && !group_writes) return "";
  const char* who = others_write ? "others" : "its group";
  if (is_file) return path + " is writable by " + who;
  if (holds_file) {
    return path + " is writable by " + who +
           ((info.st_mode & S_ISVTX) != 0 ? " (a shared directory, sticky or not, is not trusted)"
                                          : "");
  }
  if ((info.st_mode & S_ISVTX) != 0) return "";  // no one renames what is not theirs
  return path + " is writable by " + who;
}

}  // namespace

int OpenTrustedFile(const std::string& path, uid_t user, std::string& reason) {
  const size_t slash = path.rfind('/');
  if (path.empty() || path[0] != '/' || slash == path.size() - 1) {
    reason = path + " is not an absolute path of a file";
    return -1;
  }
  const std::string name = path.substr(slash + 1);
  char resolved[PATH_MAX];
  const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  if (realpath(parent.c_str(), resolved) == nullptr) {
    reason = parent + ": " + std::strerror(errno);
    return -1;
  }
  const std::string dir = resolved;

  // Down from "/", each directory opened from the one above, never
  // through a link, and checked on its descriptor.
  int fd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  int open_errno = errno;
  std::string walked = "/";
  size_t at = 1;
  for (;;) {
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
      reason = walked + ": " + std::strerror(fd < 0 ? open_errno : errno);
      if (fd >= 0) close(fd);
      return -1;
    }
    const bool last = at >= dir.size();
    if (std::string why = Distrust(walked, info, user, false, last); !why.empty()) {
      reason = why;
      close(fd);
      return -1;
    }
    if (last) break;
    const size_t end = dir.find('/', at);
    const std::string component = dir.substr(at, end == std::string::npos ? end : end - at);
    at = end == std::string::npos ? dir.size() : end + 1;
    const int next = openat(fd, component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    open_errno = errno;
    close(fd);
    fd = next;
    walked += (walked.size() > 1 ? "/" : "") + component;
  }

  const std::string shown = (dir == "/" ? "" : dir) + "/" + name;
  const int file =
      openat(fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  open_errno = errno;
  close(fd);
  if (file < 0) {
    reason = shown + ": " +
             (open_errno == ELOOP ? "a symbolic link, which is not followed"
                                  : std::strerror(open_errno));
    return -1;
  }
  struct stat info {};
  if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
    reason = shown + " is not a regular file";
    close(file);
    return -1;
  }
  if (std::string why = Distrust(shown, info, user, true, false); !why.empty()) {
    reason = why;
    close(file);
    return -1;
  }
  return file;
}

}  // namespace host
