/*
 * Backs a stdio stream with memory first and a file descriptor later. Make registers the object as
 * the stream's cookie, so stdio's writes, seeks and close arrive in the static callbacks. While
 * fd_ is negative, Write and Seek work on held_ and position_; once Attach has set it, they go to
 * the descriptor.
 */
#include "frontend/linux/film/deferred_stream.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {
namespace {

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

DeferredStream* DeferredStream::Make(std::FILE*& stream) {
  auto* deferred = new DeferredStream();
  const cookie_io_functions_t functions{nullptr, Write, Seek, Close};
  stream = fopencookie(deferred, "wb", functions);
  if (stream == nullptr) {
    delete deferred;
    return nullptr;
  }
  return deferred;
}

Status DeferredStream::Attach(std::FILE* file) {
  file_ = file;
  fd_ = fileno(file);
  // Copying leaves the offset at the end of the data, but the writer may have sought back: with
  // 100 bytes held and position_ at 40, the next write must land at 40.
  if (!WriteAll(fd_, held_.data(), held_.size()) ||
      lseek(fd_, static_cast<off_t>(position_), SEEK_SET) < 0) {
    return Error{std::strerror(errno)};
  }
  held_.clear();
  held_.shrink_to_fit();
  return {};
}

ssize_t DeferredStream::Write(void* cookie, const char* data, size_t size) {
  auto* self = static_cast<DeferredStream*>(cookie);
  if (self->fd_ >= 0) return WriteAll(self->fd_, data, size) ? static_cast<ssize_t>(size) : -1;
  // After a seek past the end, resize fills the gap with zeros: 10 bytes held, position_ 14 and 4
  // written give 18, bytes 10 to 13 zero.
  if (self->held_.size() < self->position_ + size) self->held_.resize(self->position_ + size);
  self->held_.replace(self->position_, size, data, size);
  self->position_ += size;
  return static_cast<ssize_t>(size);
}

int DeferredStream::Seek(void* cookie, off64_t* offset, int whence) {
  auto* self = static_cast<DeferredStream*>(cookie);
  if (self->fd_ >= 0) {
    const off_t at = lseek(self->fd_, *offset, whence);
    if (at < 0) return -1;
    *offset = at;
    return 0;
  }
  const off_t base = whence == SEEK_SET   ? 0
                     : whence == SEEK_CUR ? static_cast<off_t>(self->position_)
                                          : static_cast<off_t>(self->held_.size());
  if (base + *offset < 0) {
    errno = EINVAL;
    return -1;
  }
  self->position_ = static_cast<size_t>(base + *offset);
  *offset = static_cast<off_t>(self->position_);
  return 0;
}

int DeferredStream::Close(void* cookie) {
  auto* self = static_cast<DeferredStream*>(cookie);
  // This closes fd_ too; the pointer Make returned dangles afterwards.
  const int result = self->file_ != nullptr ? std::fclose(self->file_) : 0;
  delete self;
  return result == 0 ? 0 : -1;
}

}  // namespace host
