#include "frontend/linux/recordings/screens_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "frontend/common/screen_json.h"
#include "frontend/linux/launcher/launcher_options.h"
#include "frontend/linux/recordings/output_file.h"
#include "frontend/linux/recordings/screens_marker.h"
#include "machine/pcsim/clock.h"

namespace host {

ScreensWriter::ScreensWriter(pcsim::Machine& machine, std::string dir, int dir_fd)
    : machine_(machine), dir_(std::move(dir)), dir_fd_(dir_fd) {}

ScreensWriter::~ScreensWriter() {
  if (marker_ != nullptr) std::fclose(marker_);
  if (dir_fd_ >= 0) close(dir_fd_);
}

Status ScreensWriter::Prepare() {
  // An earlier run's screens go first, so that none of them is taken for
  // one of this run's: only those its marker lists, and each only while
  // it is still the file that run wrote, unchanged (the same inode, size
  // and modification time).
  if (const std::optional<std::vector<WrittenScreen>> earlier = ReadScreensMarker(dir_fd_)) {
    for (const WrittenScreen& screen : *earlier) {
      struct stat info {};
      if (fstatat(dir_fd_, screen.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          IsUnchangedScreen(screen, info)) {
        unlinkat(dir_fd_, screen.name.c_str(), 0);
      }
    }
  }
  // The marker was checked before the run; the name may have been swapped
  // since (another name of a user's file put there), so it is emptied only
  // once the file opened has been checked again, on its descriptor.
  const int fd = openat(dir_fd_, kScreensMarkerName,
                        O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd >= 0 && !MayRewriteAsMarker(fd)) {
    close(fd);
    return Error{"--screens=" + ShownArgument(dir_) + ": its marker " + kScreensMarkerName +
                 " changed while it was being checked; nothing was written"};
  }
  if (fd >= 0 && ftruncate(fd, 0) != 0) {
    close(fd);
  } else if (fd >= 0) {
    marker_ = fdopen(fd, "wb");
    if (marker_ == nullptr) close(fd);
  }
  if (marker_ == nullptr || std::fputs(kScreensMarkerFirstLine, marker_) == EOF ||
      std::fflush(marker_) != 0) {
    return Error{"--screens=" + ShownArgument(dir_) + ": cannot write its marker " +
                 kScreensMarkerName + " (" + std::strerror(errno) + ")"};
  }
  return {};
}

void ScreensWriter::OnKeyWait() { Write(); }

void ScreensWriter::WriteFinal() { Write(); }

void ScreensWriter::Write() {
  char name[32];
  std::snprintf(name, sizeof name, "%03d.json", ++count_);
  const std::string json =
      ScreenJson(CaptureScreen(machine_.video()), machine_.clock().ticks_since_start());
  // A new file each: the directory was cleared, so a name already there
  // (or a link put there since) is not this run's to overwrite.
  struct stat made {};
  const Result<std::FILE*> created = CreateNewFileAt(dir_fd_, name, made);
  std::FILE* file = created ? *created : nullptr;
  const bool written = file != nullptr &&
                       std::fwrite(json.data(), 1, json.size(), file) == json.size() &&
                       std::fflush(file) == 0 && fstat(fileno(file), &made) == 0;
  if (written && marker_ != nullptr) {
    // Listed once it is whole, as it is then: a later run removes it only
    // while it is still that file, unchanged.
    const std::string line = ScreensMarkerLine(name, made);
    if ((std::fputs(line.c_str(), marker_) == EOF || std::fflush(marker_) != 0) && status_) {
      status_ = Error{"cannot write the marker in " + dir_};
    }
  }
  if (!written && status_) {
    status_ = Error{"cannot write " + ShownArgument(dir_) + "/" + name +
                    (created ? "" : ": " + created.error().message)};
  }
  if (file != nullptr && std::fclose(file) != 0 && status_) {
    status_ = Error{"cannot write " + ShownArgument(dir_) + "/" + name};
  }
}

}  // namespace host
