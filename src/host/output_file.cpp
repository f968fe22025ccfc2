/*
 * Opens a host path as a stream for binary writing and refuses whatever is not a regular file.
 * Both public creators go through one helper and differ only in the extra open flags. The type
 * check runs on the open descriptor, not on the path, so it judges the very file that will be
 * written.
 */
#include "host/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {
namespace {

std::FILE* OpenForWriting(const std::string& path, int extra_flags, std::string& reason) {
  // Non-blocking, so that a FIFO put there behind the checks' back cannot
  // hold the open; not a controlling terminal, whatever it is.
  const int fd = open(path.c_str(),
                      O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | extra_flags, 0666);
  if (fd < 0) {
    reason = std::string("cannot create that file (") + std::strerror(errno) + ")";
    return nullptr;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    reason = "it is " + KindOfFile(info.st_mode) + ", not a file to write";
    close(fd);
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  // O_NONBLOCK served only the open, so it is cleared before the stream is made. Emptying waits
  // until here because O_TRUNC would act before fstat has looked.
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ftruncate(fd, 0) != 0) {
    reason = std::string("cannot write that file (") + std::strerror(errno) + ")";
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    reason = std::string("cannot write that file (") + std::strerror(errno) + ")";
    close(fd);
  }
  return file;
}

}  // namespace

std::FILE* CreateOutputFile(const std::string& path, std::string& reason) {
  return OpenForWriting(path, 0, reason);
}

std::FILE* CreateNewOutputFile(const std::string& path, std::string& reason) {
  // With O_EXCL a name already present fails the open, even when it is a dangling link.
  return OpenForWriting(path, O_EXCL | O_NOFOLLOW, reason);
}

std::string KindOfFile(unsigned mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "something other than a file";
}

}  // namespace host
