// The handle table: the program's 20 handles (its job file table), each
// leading to an open file or device. Handles 0-4 are open at start: 0
// (standard input), 1 (standard output) and 2 (standard error) the console,
// 3 the auxiliary device, 4 the printer. A new open takes the lowest free
// handle, as DOS does.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pcsim {
class StreamFile;
}

namespace pcsim::dos {

class TextView;

constexpr uint16_t kHandleCount = 20;

enum class DeviceKind : uint8_t { Console, Aux, Printer, Null, Clock, DiskFile };

// Open modes as the open call's AL carries them.
enum class Access : uint8_t { Read = 0, Write = 1, ReadWrite = 2 };
enum class Sharing : uint8_t {
  Compatibility = 0,
  DenyAll = 1,
  DenyWrite = 2,
  DenyRead = 3,
  DenyNone = 4,
};

struct OpenFile {
  OpenFile() = default;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile();

  DeviceKind kind = DeviceKind::DiskFile;
  Access access = Access::ReadWrite;
  Sharing sharing = Sharing::Compatibility;
  int fd = -1;
  uint8_t drive = 0;  // 0 = A
  dev_t host_device = 0;
  ino_t host_inode = 0;
  uint32_t position = 0;
  bool written = false;  // since the open; device information bit 6
  // A time set by 5701h on a writable drive, applied again at close so that
  // later writes do not replace it (DOS stamps the file at close only when
  // it has no time set by the program).
  std::optional<std::time_t> pinned_time;
  // Set by HostFiles::Open (host_files.h): whether the host file is open for
  // writing (a write through the handle otherwise answers 5), and whether
  // changes reach the host at all (else a time set is kept by the kernel).
  bool host_writable = false;
  bool writes_through = false;
  // The launcher's file read as DOS text: reads, seeks from the end and
  // the size go through it; the file is then read-only (text_view.h).
  std::unique_ptr<TextView> text_view;
  // The pipe's file (stream_file.h): its size and its end wait for the
  // pipe (stream_services.h).
  std::shared_ptr<StreamFile> stream;

  bool CanRead() const { return access != Access::Write; }
  bool CanWrite() const { return access != Access::Read; }
};

class HandleTable {
 public:
  HandleTable();

  // The open file behind a handle; nullptr for a handle that is not open.
  OpenFile* Get(uint16_t handle) const;
  // The lowest free handle now leads to `file`; nullopt when all are taken.
  std::optional<uint16_t> Allocate(std::shared_ptr<OpenFile> file);
  // Frees a handle; the file closes with its last handle. False when the
  // handle was not open.
  bool Close(uint16_t handle);

  // Whether SHARE's rules let a new open of the host file (device, inode)
  // with `access` and `sharing` stand beside the opens that exist.
  bool SharingAllows(dev_t device, ino_t inode, Access access, Sharing sharing) const;

 private:
  std::array<std::shared_ptr<OpenFile>, kHandleCount> handles_{};
};

}  // namespace pcsim::dos
