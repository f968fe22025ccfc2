#include "machine/pcsim/dos/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string_view>

#ifndef SYS_openat2
#define SYS_openat2 437  // the same number on every architecture
#endif

namespace pcsim::dos {

namespace {

// Cleared the first time the kernel answers that it has no openat2.
std::atomic<bool> kernel_has_openat2{true};

#ifdef __EMSCRIPTEN__
// The page's in-memory file system has no openat2 (nor a syscall entry):
// the walk does the work there.
long Openat2(int, const char*, open_how*, size_t) {
  errno = ENOSYS;
  return -1;
}
#else
long Openat2(int dir_fd, const char* path, open_how* how, size_t size) {
  return syscall(SYS_openat2, dir_fd, path, how, size);
}
#endif

int CloseKeepingErrno(int fd) {
  const int saved = errno;
  close(fd);
  errno = saved;
  return -1;
}

}  // namespace

int OpenBeneathByWalk(int dir_fd, const std::string& relative, int flags, mode_t mode) {
  std::string_view rest = relative;
  int at = dir_fd;  // borrowed: never closed here
  while (true) {
    const size_t slash = rest.find('/');
    const std::string name(rest.substr(0, slash));
    if (name == "..") {
      if (at != dir_fd) CloseKeepingErrno(at);
      errno = EXDEV;
      return -1;
    }
    const bool last = slash == std::string_view::npos;
    if (last) {
      const int fd = openat(at, name.empty() ? "." : name.c_str(), flags | O_NOFOLLOW, mode);
      if (at != dir_fd) {
        if (fd < 0) return CloseKeepingErrno(at);
        close(at);
      }
      return fd;
    }
    rest.remove_prefix(slash + 1);
    if (name.empty() || name == ".") continue;
    const int next = openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (at != dir_fd) {
      if (next < 0) return CloseKeepingErrno(at);
      close(at);
    }
    if (next < 0) return -1;
    at = next;
  }
}

int OpenBeneath(int dir_fd, const std::string& relative, int flags, mode_t mode) {
  if (kernel_has_openat2.load(std::memory_order_relaxed)) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags);
    // openat2 refuses a mode without O_CREAT or O_TMPFILE.
    how.mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const char* path = relative.empty() ? "." : relative.c_str();
    // EAGAIN: a rename elsewhere raced the lookup, which the kernel would
    // not vouch for; a few more tries, then the caller hears of it.
    long fd = -1;
    for (int attempt = 0; attempt < 8; ++attempt) {
      fd = Openat2(dir_fd, path, &how, sizeof how);
      if (fd >= 0 || errno != EAGAIN) break;
    }
    if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
    kernel_has_openat2.store(false, std::memory_order_relaxed);
  }
  return OpenBeneathByWalk(dir_fd, relative, flags, mode);
}

}  // namespace pcsim::dos
