// The one way the DOS kernel reaches host files. Every service, the plain
// ones and the long-name ones alike, that opens, creates, truncates,
// writes, erases or renames a file, makes or removes a directory, or sets
// an attribute or a time calls these routines and never the host directly,
// so that one rule decides what reaches the host:
//
// - A protected drive (the default) answers the program as DOS would and
//   changes nothing on the host. An existing file opens for whatever access
//   the program asks (the host file opened read-only); the first write or
//   truncation through the handle answers 5. Creating or truncating a file,
//   erasing, renaming, making and removing a directory answer 5.
//   Attributes and times that the program sets are kept by the kernel for
//   the rest of the run (kept_changes.h), and reported by path resolution,
//   4300h, 5700h and the directory searches.
// - A writable drive (":rw") writes through with the user's rights; the
//   read-only attribute is the owner's write permission. It never changes
//   anything outside its own host directory: every change reaches its
//   entry from a descriptor of the drive's root, component by component,
//   with no link followed out of the drive at any moment (beneath.h), and
//   is made through the descriptors of that walk (openat, unlinkat,
//   renameat, mkdirat; chmod and utimensat on the entry's own descriptor), so that what was
//   checked is what is changed, whatever another process swaps in
//   meanwhile. An entry reached only through a link out of the drive is
//   treated as on a protected drive, and so is a regular file with more
//   than one hard link (its other name may lie outside the drive): it
//   opens read-only, its attributes and times are kept for the run, and
//   erasing or renaming it answers 5. An open for writing that the host
//   refuses becomes a read-only open whose first write answers 5, so a
//   file the user may read can always be read.
// - Nothing on a pseudo-file system of the host kernel (/proc, /sys and
//   their kind) is changed or opened, whoever runs the program: reading
//   one may take what it reads away from its owner (the kernel's log
//   queue), and the sizes they report are not what can be read. An open
//   answers 5; attributes and times set are kept for the run.
// - Only regular files are ever opened: a FIFO, socket or device reached
//   through a drive is refused (5) before the host is asked to open it.
//   Character devices are DOS devices by their reserved names alone (CON,
//   NUL, AUX, PRN, ...), which the services answer themselves.
//
// How a service uses it: check first what DOS checks (a missing file is 2,
// a read-only attribute or a directory 5, a clash of sharing modes 32, and
// so on), then call the routine for the change itself, which answers 0 or
// the DOS error. A protected drive thus gives the error DOS would give, and
// 5 where DOS would have changed the disk. `host_path` is the host path
// that path resolution gives (ResolvedPath::HostPath(), or a host directory
// joined with a host name by JoinHostPath) and `drive` the drive it was
// resolved on (0 = A). A routine that changes a directory's entries makes
// the directory cache forget that directory.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "machine/pcsim/dos/alias_table.h"
#include "machine/pcsim/dos/directory_cache.h"
#include "machine/pcsim/dos/drives.h"
#include "machine/pcsim/dos/handles.h"
#include "machine/pcsim/dos/kept_changes.h"
#include "machine/pcsim/settings.h"

namespace pcsim::dos {

class HostFiles {
 public:
  // `launcher_file`: the descriptor an open of that host file reads
  // (MachineSettings::launcher_file), or null.
  HostFiles(const DriveTable& drives, DirectoryCache& directories, KeptChanges& kept,
            std::shared_ptr<const HostDescriptor> launcher_file = nullptr);
  HostFiles(const HostFiles&) = delete;
  HostFiles& operator=(const HostFiles&) = delete;
  ~HostFiles();

  // Opens an existing regular file for a handle with the access the program
  // asked for: fills `file` (kind DiskFile, fd, access, drive, identity);
  // sharing and the handle are the caller's. The entry is reached first
  // without opening it (O_PATH: no device's open, no wait on a FIFO),
  // checked on that descriptor, and the regular file then opened from it,
  // so nothing else swapped in under its name is ever opened. The
  // launcher's file reads the launcher's descriptor; it is never written.
  uint16_t Open(uint8_t drive, const std::string& host_path, Access access, OpenFile& file);
  // Makes a new file (it must not exist) and opens it for reading and
  // writing; `read_only`: the host file loses its write permissions, the
  // handle keeps writing.
  uint16_t CreateNew(uint8_t drive, const std::string& host_path, bool read_only, OpenFile& file);

  // Reads up to `count` bytes at the handle's position (the position is the
  // caller's); `done` = bytes read.
  uint16_t Read(OpenFile& file, uint8_t* buffer, uint32_t count, uint32_t& done);
  // Writes `count` bytes at the handle's position; `done` = bytes written.
  uint16_t Write(OpenFile& file, const uint8_t* buffer, uint32_t count, uint32_t& done);
  // Cuts or extends the file to the handle's position (a truncating create
  // is Open, then SetEnd at position 0).
  uint16_t SetEnd(OpenFile& file);
  // The file's size: what can be read of it.
  uint64_t Size(const OpenFile& file) const;
  // The modification time the program sees, and setting it (5701h).
  std::time_t Modified(const OpenFile& file) const;
  uint16_t SetModified(OpenFile& file, std::time_t when);
  // Before the handle closes: a time set through it is stamped again, so
  // that later writes do not replace it (DOS stamps a file at close only
  // when the program set no time).
  void Close(OpenFile& file);

  // Sets a file's attributes (read-only, hidden, system, archive); `entry`
  // is the file's entry as path resolution gave it.
  uint16_t SetAttributes(uint8_t drive, const std::string& host_path, const DirectoryEntry& entry,
                         uint8_t attributes);

  // Sets the modification time of a file or directory by its path (the
  // long-name service 7143h); `entry` as path resolution gave it.
  uint16_t SetModifiedAt(uint8_t drive, const std::string& host_path, const DirectoryEntry& entry,
                         std::time_t when);

  uint16_t Remove(uint8_t drive, const std::string& host_path);
  uint16_t Rename(uint8_t drive, const std::string& from_host_path,
                  const std::string& to_host_path);
  uint16_t MakeDirectory(uint8_t drive, const std::string& host_path);
  uint16_t RemoveDirectory(uint8_t drive, const std::string& host_path);

 private:
  // Opens `host_path` of a writable drive from its root descriptor, no
  // link followed out of the drive (beneath.h); -1 with errno set, EACCES
  // on a protected drive, EXDEV for a path that leaves the drive.
  int OpenOnDrive(uint8_t drive, const std::string& host_path, int flags);
  // The directory that holds `host_path`, opened so (O_PATH), and the
  // entry's name in it; -1 also when the directory is on a pseudo-file
  // system.
  int OpenParentOnDrive(uint8_t drive, const std::string& host_path, std::string& name);
  // The entry itself (O_PATH, links inside the drive followed), and
  // whether its attributes and times may change on the host: a file or
  // directory of a writable drive, with one name, not a pseudo-file.
  int OpenToChange(uint8_t drive, const std::string& host_path, bool& changeable);
  void ForgetParentOf(const std::string& host_path);

  const DriveTable& drives_;
  DirectoryCache& directories_;
  KeptChanges& kept_;
  // The host root of each writable drive, opened when the kernel starts;
  // -1 for the others and for one that cannot be opened.
  std::array<int, kDriveCount> root_fds_{};
  std::shared_ptr<const HostDescriptor> launcher_file_;
  dev_t launcher_file_device_ = 0;
  ino_t launcher_file_inode_ = 0;
};

}  // namespace pcsim::dos
