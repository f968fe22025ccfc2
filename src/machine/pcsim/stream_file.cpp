#include "machine/pcsim/stream_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>

#include <unistd.h>
#include <algorithm>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pcsim {
namespace {

// An unnamed file nobody else can reach, gone with its last descriptor:
// in the temporary directory (on disk, for a long pipe), else in memory.
int MakeSpool(std::string& error) {
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string dir = tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp";
  int fd = -1;
#if defined(O_TMPFILE)
  fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 && dir != "/tmp") fd = open("/tmp", O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
#endif
#if !defined(__EMSCRIPTEN__)
  if (fd < 0) fd = memfd_create("tickwave-stdin", MFD_CLOEXEC);
#endif
  if (fd < 0)
    error = std::string("cannot make a file to keep standard input in: ") + std::strerror(errno);
  return fd;
}

// How much one read takes, and one Pump at most: a pipe that fills
// faster than the program types cannot hold a service call for long.
constexpr size_t kReadBytes = 64 * 1024;
constexpr size_t kMostPumpBytes = 1024 * 1024;

}  // namespace

std::unique_ptr<StreamFile> StreamFile::Open(int source_fd, std::string& error) {
  const int spool = MakeSpool(error);
  if (spool < 0) return nullptr;
  return std::unique_ptr<StreamFile>(new StreamFile(source_fd, spool));
}

StreamFile::~StreamFile() { close(spool_fd_); }

void StreamFile::SetHeadCheck(Check check, uint64_t head_bytes, uint8_t exit_code) {
  check_ = std::move(check);
  head_bytes_ = head_bytes;
  refusal_code_ = exit_code;
  head_checked_ = false;
}

bool StreamFile::ReadOnce(bool wait, std::string* error) {
  if (ended_) return false;
  pollfd ready{source_fd_, POLLIN, 0};
  for (;;) {
    const int count = poll(&ready, 1, wait ? -1 : 0);
    if (count < 0 && errno == EINTR) continue;
    // A descriptor poll cannot watch (a regular file) is always ready.
    if (count < 0 && errno != EPERM) break;
    if (count == 0) return false;
    break;
  }
  const uint64_t room = kMostBytes - arrived_;
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(kReadBytes, room)));
  ssize_t n = 0;
  do {
    n = read(source_fd_, buffer.data(), buffer.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
  if (n <= 0) {
    if (n < 0 && error != nullptr) {
      *error = std::string("cannot read standard input: ") + std::strerror(errno);
    }
    ended_ = true;  // its end, or a read error, which ends it as well
    return false;
  }
  size_t written = 0;
  while (written < static_cast<size_t>(n)) {
    const ssize_t w = pwrite(spool_fd_, buffer.data() + written, static_cast<size_t>(n) - written,
                             static_cast<off_t>(arrived_ + written));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (error != nullptr) {
        *error = std::string("cannot keep standard input: ") + std::strerror(errno);
      }
      ended_ = true;
      return false;
    }
    written += static_cast<size_t>(w);
  }
  arrived_ += static_cast<uint64_t>(n);
  if (arrived_ >= kMostBytes) {
    // Whatever more the pipe holds is past what a DOS seek can reach.
    uint8_t probe = 0;
    pollfd more{source_fd_, POLLIN, 0};
    cut_short_ = poll(&more, 1, 0) != 0 && read(source_fd_, &probe, 1) > 0;
    ended_ = true;
  }
  return true;
}

void StreamFile::RunCheck(uint64_t before) {
  if (!check_ || head_checked_ || !refusal_.empty()) return;
  if (arrived_ == before && !ended_) return;
  refusal_ = check_(spool_fd_, arrived_, ended_);
  head_checked_ = ended_ || arrived_ >= head_bytes_;
}

void StreamFile::Pump() {
  const uint64_t before = arrived_;
  while (arrived_ - before < kMostPumpBytes && ReadOnce(false, nullptr)) {
  }
  RunCheck(before);
}

bool StreamFile::ReadWhole(std::string& error) {
  const uint64_t before = arrived_;
  while (ReadOnce(true, &error)) {
  }
  if (!error.empty()) return false;
  RunCheck(before);
  return true;
}

}  // namespace pcsim
