#include "machine/pcsim/dos/host_files.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "machine/pcsim/dos/beneath.h"
#include "machine/pcsim/dos/dos_errors.h"

namespace pcsim::dos {

namespace {

constexpr uint32_t kConfigFsMagic = 0x62656570;
constexpr uint32_t kFuseControlMagic = 0x65735543;

// File systems whose files are the host kernel's own state: changing one
// changes the running system, and the sizes they report are not what can
// be read (a sysfs file says 4096 and holds 23 bytes; a proc file says 0).
bool IsPseudoFileSystem(const struct statfs& fs) {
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

bool OnPseudoFileSystem(int fd) {
  struct statfs fs {};
  return fstatfs(fd, &fs) == 0 && IsPseudoFileSystem(fs);
}

std::string ParentOf(const std::string& host_path) {
  const size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host_path.substr(0, slash);
}

// A descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Every host file is opened without waiting (a FIFO or device swapped in
// after a check must not block the open) and without taking a terminal as
// the controlling one.
constexpr int kOpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// How an entry is reached before it is opened: O_PATH opens nothing (no
// device's open acts, no FIFO waits). The page's file system has no such
// descriptors; its files are the page's own, which nobody swaps.
#if defined(__EMSCRIPTEN__)
constexpr int kEntryFlags = O_RDONLY | O_CLOEXEC;
#else
constexpr int kEntryFlags = O_PATH | O_CLOEXEC;
#endif

// Opens the regular file that `entry` (an O_PATH descriptor, checked to be
// a regular file) is, from that descriptor: the file itself, whatever has
// since taken its name. Where that cannot be done (no /proc, as in the
// page's file system), by `host_path`, kept only when it is still the same
// file. -1 when it fails.
int ReopenRegular(int entry, const struct stat& checked, const std::string& host_path, int flags) {
  int fd = -1;
  if (kEntryFlags & O_PATH) {
    fd = open(("/proc/self/fd/" + std::to_string(entry)).c_str(), flags | kOpenFlags);
    if (fd >= 0 || errno == EACCES || errno == EPERM || errno == EROFS) return fd;
  }
  fd = open(host_path.c_str(), flags | kOpenFlags);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_dev != checked.st_dev || st.st_ino != checked.st_ino) {
    close(fd);
    return -1;
  }
  return fd;
}

// The path by which an open descriptor itself is reached, for the changes
// that have no call on an O_PATH descriptor (chmod, utimensat).
std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A regular file with another name may have that name outside the drive:
// it is changed no more than a file of a protected drive.
bool HasOtherNames(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink > 1; }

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

HostFiles::HostFiles(const DriveTable& drives, DirectoryCache& directories, KeptChanges& kept,
                     std::shared_ptr<const HostDescriptor> launcher_file)
    : drives_(drives),
      directories_(directories),
      kept_(kept),
      launcher_file_(std::move(launcher_file)) {
  struct stat st {};
  if (launcher_file_ != nullptr && fstat(launcher_file_->fd(), &st) == 0) {
    launcher_file_device_ = st.st_dev;
    launcher_file_inode_ = st.st_ino;
  } else {
    launcher_file_ = nullptr;
  }
  // A writable drive is the directory its root names when the run starts,
  // whatever is later renamed or linked in its place.
  root_fds_.fill(-1);
  for (uint8_t drive = 0; drive < kDriveCount; ++drive) {
    if (drives_.IsWritable(drive)) {
      root_fds_[drive] = open(drives_.HostRoot(drive).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
  }
}

HostFiles::~HostFiles() {
  for (int fd : root_fds_) {
    if (fd >= 0) close(fd);
  }
}

int HostFiles::OpenOnDrive(uint8_t drive, const std::string& host_path, int flags) {
  if (!drives_.IsWritable(drive)) {
    errno = EACCES;
    return -1;
  }
  const int root = root_fds_[drive];
  const std::string& root_path = drives_.HostRoot(drive);
  std::string relative;
  if (root_path == "/" && !host_path.empty() && host_path.front() == '/') {
    relative = host_path.substr(1);
  } else if (host_path == root_path) {
    relative = ".";
  } else if (host_path.size() > root_path.size() &&
             host_path.compare(0, root_path.size(), root_path) == 0 &&
             host_path[root_path.size()] == '/') {
    relative = host_path.substr(root_path.size() + 1);
  } else {
    errno = EXDEV;
    return -1;
  }
  if (root < 0) {
    errno = ENOENT;
    return -1;
  }
  return OpenBeneath(root, relative, flags);
}

int HostFiles::OpenParentOnDrive(uint8_t drive, const std::string& host_path, std::string& name) {
  const size_t slash = host_path.rfind('/');
  name = slash == std::string::npos ? host_path : host_path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    errno = EINVAL;
    return -1;
  }
  const int fd = OpenOnDrive(drive, ParentOf(host_path), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0 && OnPseudoFileSystem(fd)) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  return fd;
}

void HostFiles::ForgetParentOf(const std::string& host_path) {
  directories_.Forget(ParentOf(host_path));
}

uint16_t HostFiles::Open(uint8_t drive, const std::string& host_path, Access access,
                         OpenFile& file) {
  // The entry, reached without opening what it is: from the drive's root
  // on a writable drive, else (protected, or reached only through a link
  // out of the drive) by its path.
  bool through = false;
  int entry_fd = -1;
  if (drives_.IsWritable(drive)) {
    entry_fd = OpenOnDrive(drive, host_path, kEntryFlags);
    through = entry_fd >= 0;
  }
  if (entry_fd < 0) entry_fd = open(host_path.c_str(), kEntryFlags);
  if (entry_fd < 0) {
    struct stat there {};
    return stat(host_path.c_str(), &there) != 0 ? kErrorFileNotFound : kErrorAccessDenied;
  }
  const Descriptor entry(entry_fd);
  struct stat st {};
  if (fstat(entry.get(), &st) != 0 || !S_ISREG(st.st_mode)) return kErrorAccessDenied;
  // A read of a pseudo-file may take what it reads away from its owner
  // (the kernel's log queue): none is opened, so none is read.
  if (OnPseudoFileSystem(entry.get())) return kErrorAccessDenied;
  int fd = -1;
  bool writable = false;
  if (launcher_file_ != nullptr && st.st_dev == launcher_file_device_ &&
      st.st_ino == launcher_file_inode_) {
    fd = fcntl(launcher_file_->fd(), F_DUPFD_CLOEXEC, 0);
    through = false;
  } else {
    if (through && access != Access::Read) {
      fd = ReopenRegular(entry.get(), st, host_path, access == Access::Write ? O_WRONLY : O_RDWR);
      writable = fd >= 0;
    }
    // Refused for writing (a read-only file): a read-only open whose first
    // write answers 5, so that a file the user may read can be read.
    if (fd < 0) fd = ReopenRegular(entry.get(), st, host_path, O_RDONLY);
  }
  if (fd < 0) return kErrorAccessDenied;
  Descriptor opened(fd);
  if (through && HasOtherNames(st)) writable = through = false;
  Describe(opened.release(), drive, access, file);
  file.host_writable = writable;
  file.writes_through = through;
  return 0;
}

uint16_t HostFiles::CreateNew(uint8_t drive, const std::string& host_path, bool read_only,
                              OpenFile& file) {
  std::string name;
  const Descriptor parent(OpenParentOnDrive(drive, host_path, name));
  if (parent.get() < 0) return kErrorAccessDenied;
  // O_EXCL: an entry of that name, a dangling link among them, is never
  // opened or followed.
  const int fd = openat(parent.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0666);
  if (fd < 0) return kErrorAccessDenied;
  ForgetParentOf(host_path);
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
  const ssize_t n = pread(file.fd, buffer, count, file.position);
  if (n < 0) return kErrorAccessDenied;
  done = static_cast<uint32_t>(n);
  return 0;
}

uint16_t HostFiles::Write(OpenFile& file, const uint8_t* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  if (!file.host_writable) return kErrorAccessDenied;
  if (count == 0) return 0;
  const ssize_t n = pwrite(file.fd, buffer, count, file.position);
  if (n < 0) return kErrorAccessDenied;
  done = static_cast<uint32_t>(n);
  return 0;
}

uint16_t HostFiles::SetEnd(OpenFile& file) {
  if (!file.host_writable) return kErrorAccessDenied;
  if (ftruncate(file.fd, file.position) != 0) return kErrorAccessDenied;
  return 0;
}

uint64_t HostFiles::Size(const OpenFile& file) const {
  struct stat st {};
  if (fstat(file.fd, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

std::time_t HostFiles::Modified(const OpenFile& file) const {
  const KeptChange* kept = kept_.Find(file.host_device, file.host_inode);
  if (kept != nullptr && kept->modified) return *kept->modified;
  if (file.pinned_time) return *file.pinned_time;
  struct stat st {};
  fstat(file.fd, &st);
  return st.st_mtime;
}

uint16_t HostFiles::SetModified(OpenFile& file, std::time_t when) {
  const timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
  if (file.writes_through && futimens(file.fd, times) == 0) {
    file.pinned_time = when;
  } else {
    kept_.SetModified(file.host_device, file.host_inode, when);
  }
  return 0;
}

void HostFiles::Close(OpenFile& file) {
  if (file.kind != DeviceKind::DiskFile || !file.pinned_time) return;
  const timespec times[2] = {{0, UTIME_OMIT}, {*file.pinned_time, 0}};
  futimens(file.fd, times);
}

int HostFiles::OpenToChange(uint8_t drive, const std::string& host_path, bool& changeable) {
  changeable = false;
  const int fd = OpenOnDrive(drive, host_path, O_PATH | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  changeable = fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) &&
               !HasOtherNames(st) && !OnPseudoFileSystem(fd);
  return fd;
}

uint16_t HostFiles::SetAttributes(uint8_t drive, const std::string& host_path,
                                  const DirectoryEntry& entry, uint8_t attributes) {
  bool changeable = false;
  const Descriptor target(OpenToChange(drive, host_path, changeable));
  if (target.get() < 0 && errno == ENOENT && drives_.IsWritable(drive)) return kErrorFileNotFound;
  if (!changeable) {
    kept_.SetAttributes(entry.device, entry.inode,
                        attributes & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive));
    return 0;
  }
  struct stat st {};
  if (fstat(target.get(), &st) != 0) return kErrorFileNotFound;
  mode_t mode = st.st_mode & 07777;
  if ((attributes & kAttrReadOnly) != 0) {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else {
    mode |= S_IWUSR;
  }
  if (mode == (st.st_mode & 07777)) return 0;
  if (chmod(DescriptorPath(target.get()).c_str(), mode) != 0) return kErrorAccessDenied;
  return 0;
}

uint16_t HostFiles::SetModifiedAt(uint8_t drive, const std::string& host_path,
                                  const DirectoryEntry& entry, std::time_t when) {
  bool changeable = false;
  const Descriptor target(OpenToChange(drive, host_path, changeable));
  if (target.get() < 0 && errno == ENOENT && drives_.IsWritable(drive)) return kErrorFileNotFound;
  if (!changeable) {
    kept_.SetModified(entry.device, entry.inode, when);
    return 0;
  }
  const timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
  if (utimensat(AT_FDCWD, DescriptorPath(target.get()).c_str(), times, 0) != 0) {
    return kErrorAccessDenied;
  }
  return 0;
}

uint16_t HostFiles::Remove(uint8_t drive, const std::string& host_path) {
  std::string name;
  const Descriptor parent(OpenParentOnDrive(drive, host_path, name));
  if (parent.get() < 0) return kErrorAccessDenied;
  struct stat st {};
  if (fstatat(parent.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || HasOtherNames(st)) {
    return kErrorAccessDenied;
  }
  if (unlinkat(parent.get(), name.c_str(), 0) != 0) return kErrorAccessDenied;
  ForgetParentOf(host_path);
  return 0;
}

uint16_t HostFiles::Rename(uint8_t drive, const std::string& from_host_path,
                           const std::string& to_host_path) {
  std::string from_name;
  std::string to_name;
  const Descriptor from(OpenParentOnDrive(drive, from_host_path, from_name));
  if (from.get() < 0) return kErrorAccessDenied;
  const Descriptor to(OpenParentOnDrive(drive, to_host_path, to_name));
  if (to.get() < 0) return kErrorAccessDenied;
  struct stat st {};
  if (fstatat(from.get(), from_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || HasOtherNames(st)) {
    return kErrorAccessDenied;
  }
  if (renameat(from.get(), from_name.c_str(), to.get(), to_name.c_str()) != 0) {
    return kErrorAccessDenied;
  }
  ForgetParentOf(from_host_path);
  ForgetParentOf(to_host_path);
  directories_.Forget(from_host_path);
  return 0;
}

uint16_t HostFiles::MakeDirectory(uint8_t drive, const std::string& host_path) {
  std::string name;
  const Descriptor parent(OpenParentOnDrive(drive, host_path, name));
  if (parent.get() < 0) return kErrorAccessDenied;
  if (mkdirat(parent.get(), name.c_str(), 0777) != 0) return kErrorAccessDenied;
  ForgetParentOf(host_path);
  return 0;
}

uint16_t HostFiles::RemoveDirectory(uint8_t drive, const std::string& host_path) {
  std::string name;
  const Descriptor parent(OpenParentOnDrive(drive, host_path, name));
  if (parent.get() < 0) return kErrorAccessDenied;
  if (unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR) != 0) return kErrorAccessDenied;
  ForgetParentOf(host_path);
  directories_.Forget(host_path);
  return 0;
}

}  // namespace pcsim::dos
