#include "frontend/linux/recordings/output_guard.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "frontend/linux/launcher/launcher_options.h"
#include "frontend/linux/recordings/pseudo_file_system.h"
#include "frontend/linux/recordings/screens_marker.h"

namespace host {
namespace {

namespace fs = std::filesystem;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string Named(const char* option, const std::string& path) {
  return std::string(option) + "=" + ShownArgument(path);
}

std::string ErrnoText() { return std::strerror(errno); }

// The path an output will be at, links resolved as far as it exists: two
// spellings of one place compare equal before either exists.
std::string PlaceOf(const std::string& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return fs::path(path).lexically_normal().string();
  const fs::path place = fs::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal().string() : place.string();
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string OnPseudoFileSystem(const std::string& named, const std::string& system) {
  return named + ": that lies on " + system +
         ", a pseudo-file system of the kernel, where a write is a command to it; a recording"
         " goes to an ordinary file";
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

OutputGuard::~OutputGuard() {
  for (Output& output : outputs_) {
    if (output.stream != nullptr) {
      std::fclose(output.stream);
      output.fd = -1;
    }
    CloseIfOpen(output.fd);
    CloseIfOpen(output.parent_fd);
  }
}

OutputGuard::Id OutputGuard::AddFile(const char* option, const std::string& path,
                                     const OutputKind& kind) {
  Output& output = outputs_.emplace_back();
  output.option = option;
  output.path = path;
  output.kind = &kind;
  return outputs_.size() - 1;
}

OutputGuard::Id OutputGuard::AddScreensDirectory(const std::string& path) {
  Output& output = outputs_.emplace_back();
  output.option = "--screens";
  output.path = path;
  return outputs_.size() - 1;
}

namespace {

// The directory an output is made in and its last component. A file
// output that names a directory is refused; the screens directory itself
// stands in as "." when its path ends in one.
Status SplitParent(const std::string& named, const std::string& path, bool is_file,
                   std::string& parent, std::string& name) {
  parent = path;
  if (!is_file) {
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  }
  const size_t slash = parent.rfind('/');
  name = slash == std::string::npos ? parent : parent.substr(slash + 1);
  parent = slash == std::string::npos ? "." : slash == 0 ? "/" : parent.substr(0, slash);
  if (name.empty() || name == "." || name == "..") {
    if (is_file) return Error{named + ": that names a directory, not a file"};
    parent = path;  // the directory itself, which exists or cannot be made
    name = ".";
  }
  return {};
}

// Opens the directory an output is made in, O_PATH, and refuses one on a
// pseudo-file system.
Status ReachParent(const std::string& named, const std::string& parent, int& parent_fd) {
  parent_fd = open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (parent_fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      return Error{named + ": there is no directory " + ShownArgument(parent) + " to make it in"};
    }
    return Error{named + ": cannot reach " + ShownArgument(parent) + " (" + ErrnoText() + ")"};
  }
  if (const std::string system = PseudoFileSystemOf(parent_fd); !system.empty()) {
    return Error{OnPseudoFileSystem(named, system)};
  }
  return {};
}

// What is there must be of the output's own kind, and neither FILE nor a
// link (even one to FILE).
Status FoundKindError(const std::string& named, int parent_fd, const std::string& name,
                      bool is_file, const struct stat& found, const struct stat* file) {
  if (S_ISLNK(found.st_mode)) {
    struct stat target {};
    if (file != nullptr && fstatat(parent_fd, name.c_str(), &target, 0) == 0 &&
        SameFile(target, *file)) {
      return Error{named + ": that is FILE, the file being typed; a recording never replaces it"};
    }
    return Error{named +
                 ": that is a symbolic link; a recording is written to the file or directory"
                 " itself, never through a link"};
  }
  if (file != nullptr && SameFile(found, *file)) {
    return Error{named + ": that is FILE, the file being typed; a recording never replaces it"};
  }
  if (is_file && !S_ISREG(found.st_mode)) {
    return Error{named + ": that is " + KindOfFile(found.st_mode) + ", not a file to write"};
  }
  if (!is_file && !S_ISDIR(found.st_mode)) {
    return Error{named + ": that is " + KindOfFile(found.st_mode) + ", not a directory"};
  }
  return {};
}

// An existing screens directory: one tickwave can write in and that holds
// only its own earlier screens, none of them FILE.
Status ScreensDirectoryError(const std::string& named, int fd, const struct stat* file) {
  // The screens and their marker are made in it.
  if (faccessat(fd, ".", W_OK | X_OK, 0) != 0) {
    return Error{named + ": cannot write in that directory (" + ErrnoText() + ")"};
  }
  bool marked = false;
  const std::string foreign = ForeignScreensEntry(fd, marked);
  if (foreign == ".") return Error{named + ": cannot read that directory"};
  if (!foreign.empty()) {
    return Error{
        named + ": that directory holds " + ShownArgument(foreign) +
        ", which is not a screen an earlier run wrote there; --screens removes only its own "
        "screens (choose a new or empty directory)"};
  }
  // FILE as one of the earlier screens: the run would remove it first.
  if (file != nullptr && marked) {
    for (const WrittenScreen& screen :
         ReadScreensMarker(fd).value_or(std::vector<WrittenScreen>{})) {
      struct stat info {};
      if (fstatat(fd, screen.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          SameFile(info, *file)) {
        return Error{named + ": " + ShownArgument(screen.name) +
                     " there is FILE, the file being typed; --screens would remove it"};
      }
    }
  }
  return {};
}

}  // namespace

Status OutputGuard::CheckOne(Output& output, const struct stat* file) {
  const std::string named = Named(output.option, output.path);
  const bool is_file = output.kind != nullptr;
  std::string parent;
  if (Status status = SplitParent(named, output.path, is_file, parent, output.name); !status)
    return status;
  if (Status status = ReachParent(named, parent, output.parent_fd); !status) return status;

  // What is there, not followed if a link, and not opened for reading or
  // writing yet: opening a device can act on it.
  const int probe = openat(output.parent_fd, output.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (probe < 0) {
    if (errno != ENOENT) return Error{named + ": cannot reach that (" + ErrnoText() + ")"};
    // New: made by Open(), which must not fail for want of permission.
    if (faccessat(output.parent_fd, ".", W_OK | X_OK, 0) != 0) {
      return Error{named + ": cannot make it in " + ShownArgument(parent) + " (" + ErrnoText() +
                   ")"};
    }
    return {};
  }
  struct stat found {};
  const bool known = fstat(probe, &found) == 0;
  const std::string system = PseudoFileSystemOf(probe);
  close(probe);
  if (!known) return Error{named + ": cannot look at that (" + ErrnoText() + ")"};
  if (!system.empty()) return Error{OnPseudoFileSystem(named, system)};
  if (Status status = FoundKindError(named, output.parent_fd, output.name, is_file, found, file);
      !status)
    return status;

  // Opened once: the mark is read, and later the file truncated, on this
  // descriptor, so a swap of the name since cannot redirect the write.
  const int flags = is_file ? O_RDWR | O_NOCTTY | O_NONBLOCK : O_RDONLY | O_DIRECTORY;
  output.fd = openat(output.parent_fd, output.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
  if (output.fd < 0) {
    return Error{named + ": cannot open that " + (is_file ? "file for writing" : "directory") +
                 " (" + ErrnoText() + ")"};
  }
  if (fstat(output.fd, &output.info) != 0 || !SameFile(output.info, found) ||
      (output.info.st_mode & S_IFMT) != (found.st_mode & S_IFMT)) {
    return Error{named + ": that changed while it was being checked"};
  }
  output.existed = true;
  if (is_file) {
    if (output.info.st_size > 0 && !output.kind->has_mark(output.fd)) {
      return Error{named + ": that file exists and is not " + output.kind->what +
                   "; a recording replaces only an earlier one of its kind (choose a new name)"};
    }
    return {};
  }
  return ScreensDirectoryError(named, output.fd, file);
}

// By the places the paths name, before anything is opened: outputs that
// are one file, FILE not there yet, and what would lie in the screens'
// directory.
Status OutputGuard::CheckPlaces(const std::string& file_host_path) const {
  struct stat file_info {};
  const bool file_exists = !file_host_path.empty() && stat(file_host_path.c_str(), &file_info) == 0;
  const std::string file_place =
      file_exists || file_host_path.empty() ? "" : PlaceOf(file_host_path);
  const Output* screens = nullptr;
  for (const Output& output : outputs_) {
    if (output.kind == nullptr && !output.path.empty()) screens = &output;
  }
  for (size_t i = 0; i < outputs_.size(); ++i) {
    const Output& a = outputs_[i];
    if (a.path.empty() || a.kind == nullptr) continue;
    const std::string place = PlaceOf(a.path);
    for (size_t j = i + 1; j < outputs_.size(); ++j) {
      const Output& b = outputs_[j];
      if (!b.path.empty() && b.kind != nullptr && PlaceOf(b.path) == place) {
        return Error{Named(a.option, a.path) + " and " + Named(b.option, b.path) +
                     " are the same file"};
      }
    }
    // FILE that is not there yet: the program would open the recording
    // made in its place (and type it as it grows). DOS finds names in any
    // case.
    if (!file_place.empty() && SameIgnoringCase(place, file_place)) {
      return Error{Named(a.option, a.path) +
                   ": that is FILE, the file to be typed; a recording never takes its place"};
    }
    if (screens != nullptr) {
      const fs::path screens_place = PlaceOf(screens->path);
      if (place == screens_place || fs::path(place).parent_path() == screens_place) {
        return Error{Named(a.option, a.path) + " lies in the --screens directory " +
                     ShownArgument(screens->path) + ", which holds only the screens"};
      }
    }
  }
  if (screens != nullptr && !file_place.empty() &&
      SameIgnoringCase(fs::path(file_place).parent_path().string(), PlaceOf(screens->path))) {
    return Error{Named("--screens", screens->path) +
                 ": FILE would lie in that directory, which holds only the screens"};
  }
  return {};
}

// By the files themselves, once each output is checked: two outputs that
// are one file through a hard link (empty or not), or one that will be
// made in the screens' directory under another spelling of it.
Status OutputGuard::CheckIdentities() const {
  auto parent_of = [](const Output& output) {
    struct stat info {};
    if (fstat(output.parent_fd, &info) != 0) info.st_ino = 0;
    return info;
  };
  for (size_t i = 0; i < outputs_.size(); ++i) {
    const Output& a = outputs_[i];
    if (a.path.empty()) continue;
    for (size_t j = i + 1; j < outputs_.size(); ++j) {
      const Output& b = outputs_[j];
      if (b.path.empty()) continue;
      const bool same = a.existed && b.existed ? SameFile(a.info, b.info)
                                               : !a.existed && !b.existed && a.name == b.name &&
                                                     SameFile(parent_of(a), parent_of(b));
      if (same) {
        return Error{Named(a.option, a.path) + " and " + Named(b.option, b.path) +
                     " are the same file"};
      }
    }
    if (a.kind == nullptr && a.existed) {
      for (const Output& b : outputs_) {
        if (!b.path.empty() && b.kind != nullptr && SameFile(parent_of(b), a.info)) {
          return Error{Named(b.option, b.path) + " lies in the --screens directory " +
                       ShownArgument(a.path) + ", which holds only the screens"};
        }
      }
    }
  }
  return {};
}

Status OutputGuard::Check(const std::string& file_host_path) {
  if (Status status = CheckPlaces(file_host_path); !status) return status;
  struct stat file_info {};
  const struct stat* file = !file_host_path.empty() && stat(file_host_path.c_str(), &file_info) == 0
                                ? &file_info
                                : nullptr;
  for (Output& output : outputs_) {
    if (output.path.empty()) continue;
    if (Status status = CheckOne(output, file); !status) return status;
  }
  return CheckIdentities();
}

void OutputGuard::RollBack() {
  for (Output& output : outputs_) {
    if (!output.created) continue;
    const bool is_file = output.kind != nullptr;
    struct stat now {};
    const bool still_ours =
        fstatat(output.parent_fd, output.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(now, output.info);
    if (output.stream != nullptr) {
      std::fclose(output.stream);
      output.stream = nullptr;
      output.fd = -1;
    }
    CloseIfOpen(output.fd);
    if (still_ours) unlinkat(output.parent_fd, output.name.c_str(), is_file ? 0 : AT_REMOVEDIR);
    output.created = false;
  }
}

Status OutputGuard::Open() {
  // The new ones first: a name that appeared since the check (O_EXCL)
  // fails here, while nothing that was there has been touched.
  for (Output& output : outputs_) {
    if (output.path.empty() || output.existed) continue;
    const char* name = output.name.c_str();
    if (output.kind != nullptr) {
      output.fd = openat(output.parent_fd, name,
                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    } else if (mkdirat(output.parent_fd, name, 0777) == 0) {
      output.fd = openat(output.parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (output.fd < 0) unlinkat(output.parent_fd, name, AT_REMOVEDIR);
    }
    if (output.fd < 0) {
      const std::string error = Named(output.option, output.path) + ": cannot create that " +
                                (output.kind != nullptr ? "file" : "directory") + " (" +
                                ErrnoText() + ")";
      RollBack();
      return Error{error};
    }
    fstat(output.fd, &output.info);
    output.created = true;
  }
  for (Output& output : outputs_) {
    if (output.path.empty() || output.kind == nullptr) continue;
    const int flags = fcntl(output.fd, F_GETFL);
    if (flags >= 0) fcntl(output.fd, F_SETFL, flags & ~O_NONBLOCK);
    output.stream = fdopen(output.fd, "wb");
    if (output.stream == nullptr) {
      const std::string error =
          Named(output.option, output.path) + ": cannot write that file (" + ErrnoText() + ")";
      RollBack();
      return Error{error};
    }
  }
  // Last, the earlier recordings are emptied, each through the descriptor
  // its mark was read from.
  for (Output& output : outputs_) {
    if (output.path.empty() || output.kind == nullptr || !output.existed) continue;
    if (ftruncate(output.fd, 0) != 0) {
      const std::string error =
          Named(output.option, output.path) + ": cannot empty that file (" + ErrnoText() + ")";
      RollBack();
      return Error{error};
    }
  }
  return {};
}

void OutputGuard::RemoveCreated() {
  for (Output& output : outputs_) {
    if (!output.created) continue;
    struct stat now {};
    if (fstatat(output.parent_fd, output.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        !SameFile(now, output.info)) {
      continue;  // not ours any more
    }
    if (output.kind != nullptr) {
      unlinkat(output.parent_fd, output.name.c_str(), 0);
      continue;
    }
    // The screens directory, with what this run wrote in it (its marker
    // and the screens it lists): nothing else was there.
    const int dir_fd = openat(output.parent_fd, output.name.c_str(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir_fd < 0) continue;
    if (const std::optional<std::vector<WrittenScreen>> screens = ReadScreensMarker(dir_fd)) {
      for (const WrittenScreen& screen : *screens) {
        struct stat info {};
        if (fstatat(dir_fd, screen.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            IsUnchangedScreen(screen, info)) {
          unlinkat(dir_fd, screen.name.c_str(), 0);
        }
      }
    }
    unlinkat(dir_fd, kScreensMarkerName, 0);
    close(dir_fd);
    unlinkat(output.parent_fd, output.name.c_str(), AT_REMOVEDIR);  // fails unless empty
  }
  RemoveEmptyFiles();
}

void OutputGuard::RemoveEmptyFiles() {
  for (Output& output : outputs_) {
    if (output.kind == nullptr || (!output.created && !output.existed)) continue;
    struct stat now {};
    if (fstatat(output.parent_fd, output.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(now.st_mode) && SameFile(now, output.info) && now.st_size == 0) {
      unlinkat(output.parent_fd, output.name.c_str(), 0);
    }
  }
}

std::FILE* OutputGuard::TakeFile(Id id) {
  Output& output = outputs_.at(id);
  std::FILE* stream = output.stream;
  output.stream = nullptr;
  if (stream != nullptr) output.fd = -1;
  return stream;
}

int OutputGuard::TakeDirectory(Id id) {
  Output& output = outputs_.at(id);
  const int fd = output.kind == nullptr ? output.fd : -1;
  if (fd >= 0) output.fd = -1;
  return fd;
}

Result<std::FILE*> OpenOneOutput(const char* option, const std::string& path,
                                 const OutputKind& kind) {
  OutputGuard guard;
  const OutputGuard::Id id = guard.AddFile(option, path, kind);
  if (Status status = guard.Check(""); !status) return status.error();
  if (Status status = guard.Open(); !status) return status.error();
  return guard.TakeFile(id);
}

}  // namespace host
