/*
 * Reads the start of an open file, creates a new file under a held directory, and names file types
 * for messages. Failures to create come back as an Error with the system's reason, while a failed
 * read just gives a shorter head.
 */
#include "frontend/linux/recordings/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

std::string HeadOf(int fd, size_t size) {
  std::string head(size, '\0');
  size_t have = 0;
  while (have < size) {
    // Reading on at offset `have` makes up for short reads.
    const ssize_t n = pread(fd, head.data() + have, size - have, static_cast<off_t>(have));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  head.resize(have);
  return head;
}

Result<std::FILE*> CreateNewFileAt(int dir_fd, const std::string& name, struct stat& made) {
  const int fd = openat(dir_fd, name.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    return Error{std::string("cannot create that file (") + std::strerror(errno) + ")"};
  }
  // Once fdopen succeeds, the stream owns the descriptor, and fclose closes both.
  std::FILE* file = fstat(fd, &made) == 0 ? fdopen(fd, "wb") : nullptr;
  if (file == nullptr) {
    // Built before the cleanup, since close and unlinkat can change errno.
    Error error{std::string("cannot write that file (") + std::strerror(errno) + ")"};
    close(fd);
    unlinkat(dir_fd, name.c_str(), 0);
    return error;
  }
  return file;
}

std::string KindOfFile(unsigned mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  // Seen only when the mode was taken without following the link.
  if (S_ISLNK(mode)) return "a symbolic link";
  return "something other than a file";
}

}  // namespace host
