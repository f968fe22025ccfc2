/*
 * Carries out file operations on the host for drives mapped to host directories, answering 0 or a
 * DOS error code. Calls that would change the host first ask MayChange, or rely on what Open or
 * CreateNew recorded in the OpenFile about it. Times and attributes that may not reach the host go
 * to the kept changes, keyed by device and inode. Operations that add, remove or rename a name
 * then drop the affected directory tables, so that later lookups reload them. Reads and writes
 * work at file.position, which the caller advances.
 */
#include "platform/pcsim/dos/host_files.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/pcsim/dos/dos_errors.h"

namespace pcsim::dos {

namespace {

constexpr uint32_t kConfigFsMagic = 0x62656570;
constexpr uint32_t kFuseControlMagic = 0x65735543;

// File systems whose files are the host kernel's own state: changing one
// changes the running system, and the sizes they report are not what can
// be read (a sysfs file says 4096 and holds 23 bytes; a proc file says 0).
bool IsPseudoFileSystem(const struct statfs& fs) {
  // f_type is a signed word on some platforms; the cast lets magics with the top bit set compare
  // as unsigned 32-bit values.
  switch (static_cast<uint32_t>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case BPF_FS_MAGIC:
    case BINFMTFS_MAGIC:
    case NSFS_MAGIC:
    case kConfigFsMagic:
    case kFuseControlMagic: return true;
    default: return false;
  }
}

// Asks about the open descriptor, so the answer holds for the file really opened even if its path
// has changed since. A failed query counts as an ordinary file system.
bool OnPseudoFileSystem(int fd) {
  struct statfs fs {};
  return fstatfs(fd, &fs) == 0 && IsPseudoFileSystem(fs);
}

bool PathOnPseudoFileSystem(const std::string& path) {
  struct statfs fs {};
  return statfs(path.c_str(), &fs) == 0 && IsPseudoFileSystem(fs);
}

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".".
std::string ParentOf(const std::string& host_path) {
  const size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host_path.substr(0, slash);
}

std::string NameOf(const std::string& host_path) {
  const size_t slash = host_path.rfind('/');
  return slash == std::string::npos ? host_path : host_path.substr(slash + 1);
}

// Resolves symbolic links as well as "." and ".."; each part of the path must exist, otherwise the
// result is nullopt.
std::optional<std::string> RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::string out = real;
  std::free(real);
  return out;
}

// Both paths must already be resolved. The character after the prefix has to be a slash: with root
// "/srv/c", "/srv/c/x" is inside but "/srv/cd" is not. The root "/" needs its own case because its
// slash is already part of the prefix.
bool Inside(const std::string& real, const std::string& root) {
  if (root == "/") return true;
  return real.compare(0, root.size(), root) == 0 &&
         (real.size() == root.size() || real[root.size()] == '/');
}

// Opens a regular file without waiting (a FIFO or device swapped in after
// the check must not block the open) and without taking a terminal as the
// controlling one; -1 when it fails or is anything but a regular file.
int OpenRegular(const std::string& host_path, int flags) {
  const int fd = open(host_path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads what a pseudo-file holds now, from its start, up to `largest`
// bytes; a file that would make the reader wait ends where it is.
std::vector<uint8_t> ReadWhole(int fd, size_t largest) {
  std::vector<uint8_t> contents;
  uint8_t chunk[4096];
  while (contents.size() < largest) {
    // The request shrinks near the limit so that the contents cannot exceed `largest`.
    const ssize_t n = read(fd, chunk, std::min(sizeof chunk, largest - contents.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    contents.insert(contents.end(), chunk, chunk + n);
  }
  return contents;
}

// Device and inode come from the descriptor, not the path, so kept changes are looked up for the
// very file that was opened.
void Describe(int fd, uint8_t drive, Access access, OpenFile& file) {
  struct stat st {};
  fstat(fd, &st);
  file.kind = DeviceKind::DiskFile;
  file.fd = fd;
  file.access = access;
  file.drive = drive;
  file.host_device = st.st_dev;
  file.host_inode = st.st_ino;
}

}  // namespace

HostFiles::HostFiles(const DriveTable& drives, DirectoryCache& directories, KeptChanges& kept)
    : drives_(drives), directories_(directories), kept_(kept) {}

// Resolved at the first use of the drive and remembered. A root that cannot be resolved is
// remembered as "", which MayChange takes as a refusal.
const std::string& HostFiles::RealRoot(uint8_t drive) const {
  std::optional<std::string>& real = real_roots_[drive];
  if (!real) real = RealPath(drives_.HostRoot(drive)).value_or("");
  return *real;
}

// Decides whether a change may reach the host: the drive must be writable, and the resolved target
// must lie inside the drive's real root and off the pseudo file systems. `follow_final` says
// whether the operation acts on what a final symbolic link points to (opening, attributes, times)
// or on the name itself (creating, removing, renaming).
bool HostFiles::MayChange(uint8_t drive, const std::string& host_path, bool follow_final) const {
  if (!drives_.IsWritable(drive)) return false;
  const std::string& root = RealRoot(drive);
  if (root.empty()) return false;
  std::optional<std::string> target;
  if (follow_final) target = RealPath(host_path);
  const std::optional<std::string> parent = RealPath(ParentOf(host_path));
  // Reached for operations on the name itself, and for a path that does not resolve, such as a
  // file still to be created. The parent is resolved and the last name added unresolved: if
  // "/c/sub" links to "/data", "/c/sub/new" is judged as "/data/new".
  if (!target) {
    if (!parent) return false;
    target = JoinHostPath(*parent, NameOf(host_path));
  }
  if (!Inside(*target, root)) return false;
  if (PathOnPseudoFileSystem(*target)) return false;
  // A target that does not exist yet cannot be queried, so its parent has to be checked too.
  return !parent || !PathOnPseudoFileSystem(*parent);
}

void HostFiles::ForgetParentOf(const std::string& host_path) {
  directories_.Forget(ParentOf(host_path));
}

uint16_t HostFiles::Open(uint8_t drive, const std::string& host_path, Access access,
                         OpenFile& file) {
  struct stat st {};
  if (stat(host_path.c_str(), &st) != 0) return kErrorFileNotFound;
  if (!S_ISREG(st.st_mode)) return kErrorAccessDenied;
  const bool through = MayChange(drive, host_path, true);
  int fd = -1;
  // When the host refuses writing, or the change may not go through, the open falls back to
  // read-only and still succeeds. host_writable records the outcome, and Write and SetEnd answer
  // access denied without it.
  if (through && access != Access::Read) {
    fd = OpenRegular(host_path, access == Access::Write ? O_WRONLY : O_RDWR);
  }
  const bool writable = fd >= 0;
  if (fd < 0) fd = OpenRegular(host_path, O_RDONLY);
  if (fd < 0) return kErrorAccessDenied;
  Describe(fd, drive, access, file);
  file.host_writable = writable;
  file.writes_through = through;
  // The contents are taken once here, so Read and Size agree with each other however the host's
  // state moves on afterwards.
  if (OnPseudoFileSystem(fd)) file.snapshot = ReadWhole(fd, kLargestSnapshot);
  return 0;
}

uint16_t HostFiles::CreateNew(uint8_t drive, const std::string& host_path, bool read_only,
                              OpenFile& file) {
  if (!MayChange(drive, host_path, false)) return kErrorAccessDenied;
  // O_EXCL makes an existing name fail, a symbolic link included, so nothing is overwritten and no
  // link is followed; that is why the check above does not follow the final name.
  const int fd = open(host_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return kErrorAccessDenied;
  ForgetParentOf(host_path);
  // The write bits are removed after the open, because permissions are checked at the open: this
  // handle can still write to the new read-only file. Starting from the mode fstat reports keeps
  // the effect of the umask.
  if (read_only) {
    struct stat st {};
    fstat(fd, &st);
    fchmod(fd, st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH));
  }
  Describe(fd, drive, Access::ReadWrite, file);
  file.host_writable = true;
  file.writes_through = true;
  return 0;
}

uint16_t HostFiles::Read(OpenFile& file, uint8_t* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  if (file.snapshot) {
    const std::vector<uint8_t>& contents = *file.snapshot;
    // A position at or past the end is a successful read of 0 bytes; the test also keeps the
    // subtraction below from wrapping.
    if (file.position >= contents.size()) return 0;
    done = static_cast<uint32_t>(std::min<size_t>(count, contents.size() - file.position));
    std::memcpy(buffer, contents.data() + file.position, done);
    return 0;
  }
  // pread leaves the descriptor's own offset alone, so file.position is the one position that
  // counts.
  const ssize_t n = pread(file.fd, buffer, count, file.position);
  if (n < 0) return kErrorAccessDenied;
  done = static_cast<uint32_t>(n);
  return 0;
}

uint16_t HostFiles::Write(OpenFile& file, const uint8_t* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  if (!file.host_writable) return kErrorAccessDenied;
  // Zero bytes succeed without touching the file; changing its length is left to SetEnd.
  if (count == 0) return 0;
  const ssize_t n = pwrite(file.fd, buffer, count, file.position);
  if (n < 0) return kErrorAccessDenied;
  done = static_cast<uint32_t>(n);
  return 0;
}

uint16_t HostFiles::SetEnd(OpenFile& file) {
  if (!file.host_writable) return kErrorAccessDenied;
  // Cuts the file at the current position, or extends it with zero bytes when the position lies
  // past the end.
  if (ftruncate(file.fd, file.position) != 0) return kErrorAccessDenied;
  return 0;
}

uint64_t HostFiles::Size(const OpenFile& file) const {
  if (file.snapshot) return file.snapshot->size();
  struct stat st {};
  if (fstat(file.fd, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

// A kept time comes first, then the time pinned by SetModified, then the host's. The pinned time
// must hide the host's, which moves with each write after it was set.
std::time_t HostFiles::Modified(const OpenFile& file) const {
  const KeptChange* kept = kept_.Find(file.host_device, file.host_inode);
  if (kept != nullptr && kept->modified) return *kept->modified;
  if (file.pinned_time) return *file.pinned_time;
  struct stat st {};
  fstat(file.fd, &st);
  return st.st_mtime;
}

uint16_t HostFiles::SetModified(OpenFile& file, std::time_t when) {
  // UTIME_OMIT leaves the access time as it is; the second element is the modification time.
  const timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
  if (file.writes_through && futimens(file.fd, times) == 0) {
    file.pinned_time = when;
  } else {
    kept_.SetModified(file.host_device, file.host_inode, when);
  }
  return 0;
}

// Sets the pinned time again, since writes after SetModified have moved the host's. It does not
// close the descriptor, which must still be open here.
void HostFiles::Close(OpenFile& file) {
  if (file.kind != DeviceKind::DiskFile || !file.pinned_time) return;
  const timespec times[2] = {{0, UTIME_OMIT}, {*file.pinned_time, 0}};
  futimens(file.fd, times);
}

uint16_t HostFiles::SetAttributes(uint8_t drive, const std::string& host_path,
                                  const DirectoryEntry& entry, uint8_t attributes) {
  if (!MayChange(drive, host_path, true)) {
    // Bits outside these four, such as directory or volume label, are dropped.
    kept_.SetAttributes(entry.device, entry.inode,
                        attributes & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive));
    return 0;
  }
  const std::optional<std::string> real = RealPath(host_path);
  struct stat st {};
  if (!real || stat(real->c_str(), &st) != 0) return kErrorFileNotFound;
  // Setting read-only turns 0664 into 0444; clearing it gives back the owner's write bit alone, so
  // the result is then 0644.
  mode_t mode = st.st_mode & 07777;
  if ((attributes & kAttrReadOnly) != 0) {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else {
    mode |= S_IWUSR;
  }
  // An unchanged mode skips chmod, which would fail on a file that belongs to another user.
  if (mode != (st.st_mode & 07777) && chmod(real->c_str(), mode) != 0) return kErrorAccessDenied;
  return 0;
}

uint16_t HostFiles::SetModifiedAt(uint8_t drive, const std::string& host_path,
                                  const DirectoryEntry& entry, std::time_t when) {
  if (!MayChange(drive, host_path, true)) {
    kept_.SetModified(entry.device, entry.inode, when);
    return 0;
  }
  const std::optional<std::string> real = RealPath(host_path);
  const timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
  if (!real || utimensat(AT_FDCWD, real->c_str(), times, 0) != 0) return kErrorAccessDenied;
  return 0;
}

uint16_t HostFiles::Remove(uint8_t drive, const std::string& host_path) {
  // unlink removes a final symbolic link itself, not its target, so the check does not follow it.
  if (!MayChange(drive, host_path, false)) return kErrorAccessDenied;
  if (unlink(host_path.c_str()) != 0) return kErrorAccessDenied;
  ForgetParentOf(host_path);
  return 0;
}

uint16_t HostFiles::Rename(uint8_t drive, const std::string& from_host_path,
                           const std::string& to_host_path) {
  // Both names must pass, or a rename could move a file out of the drive's root or into it from
  // elsewhere.
  if (!MayChange(drive, from_host_path, false) || !MayChange(drive, to_host_path, false)) {
    return kErrorAccessDenied;
  }
  if (std::rename(from_host_path.c_str(), to_host_path.c_str()) != 0) return kErrorAccessDenied;
  ForgetParentOf(from_host_path);
  ForgetParentOf(to_host_path);
  // If a directory was renamed, its own table is still stored under the old path.
  directories_.Forget(from_host_path);
  return 0;
}

uint16_t HostFiles::MakeDirectory(uint8_t drive, const std::string& host_path) {
  if (!MayChange(drive, host_path, false)) return kErrorAccessDenied;
  if (mkdir(host_path.c_str(), 0777) != 0) return kErrorAccessDenied;
  ForgetParentOf(host_path);
  return 0;
}

uint16_t HostFiles::RemoveDirectory(uint8_t drive, const std::string& host_path) {
  if (!MayChange(drive, host_path, false)) return kErrorAccessDenied;
  if (rmdir(host_path.c_str()) != 0) return kErrorAccessDenied;
  ForgetParentOf(host_path);
  // The removed directory's own table goes as well as its parent's, so a directory made later
  // under the same name starts afresh.
  directories_.Forget(host_path);
  return 0;
}

}  // namespace pcsim::dos
