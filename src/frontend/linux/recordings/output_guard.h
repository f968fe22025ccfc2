// The outputs of a run (the recordings --wav, --trace, --cast and the
// --screens directory, and any other a writer adds) checked all together
// before any of them is created or truncated, and each opened once, so
// that a recording can never destroy what the user has.
//
// The rules:
// - An output is opened once, from a descriptor of its directory, its last
//   component never through a symbolic link; what was checked is what is
//   written: a new path is created with O_EXCL, an existing file is opened
//   and checked on its descriptor before it is truncated.
// - Only on an ordinary file system: a pseudo-file system (procfs, sysfs,
//   ...) is refused.
// - An output never is FILE, nor another output, nor lies in the --screens
//   directory: compared by device and inode (also when empty), and by the
//   place a new one will be at.
// - An existing file is replaced only when it carries the mark of an
//   earlier recording of its kind (OutputKind), or is empty; the --screens
//   directory only when it is new, empty or holds only the marker and the
//   screens it lists (screens_marker.h).
// - Check() does every check of every output; only when all pass does
//   Open() create and truncate them, all or none.
//
// A new recording needs one call, AddFile, with its OutputKind, before
// Check(); after Open(), TakeFile gives its stream.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frontend/common/result.h"
#include "frontend/linux/recordings/output_file.h"

namespace host {

class OutputGuard {
 public:
  using Id = size_t;

  OutputGuard() = default;
  ~OutputGuard();
  OutputGuard(const OutputGuard&) = delete;
  OutputGuard& operator=(const OutputGuard&) = delete;

  // A file output of `kind`, given as `option`=`path` ("--wav", for
  // messages). An empty path is no output (its stream stays nullptr).
  Id AddFile(const char* option, const std::string& path, const OutputKind& kind);
  // The --screens directory.
  Id AddScreensDirectory(const std::string& path);

  // Whether every output may be written; else one line saying which
  // output and why. `file_host_path`: where the program finds FILE ("" for
  // none). Nothing is created or changed.
  Status Check(const std::string& file_host_path);

  // After a Check() that passed: creates the new outputs and truncates the
  // existing ones: all are open, or the reason, and none of them was
  // created or truncated.
  Status Open();

  // When the run is given up after Open() (a writer that cannot start, a
  // terminal that cannot be set up): removes the outputs Open() created,
  // while they are still the ones it made (the --screens directory with
  // the screens its marker lists), and an earlier recording it emptied
  // that is empty still (RemoveEmptyFiles).
  void RemoveCreated();

  // After the run, or when it is given up: removes each file output that
  // is still the file this guard opened and holds nothing (a recording
  // that failed at its start: a picture whose tick never came, a disk full
  // at the first write). A run leaves no empty recording behind.
  void RemoveEmptyFiles();

  // The stream of a file output (nullptr for none); the caller closes it.
  std::FILE* TakeFile(Id id);
  // The descriptor of the screens directory (-1 for none); the caller
  // closes it.
  int TakeDirectory(Id id);

 private:
  struct Output {
    const char* option = "";
    std::string path;
    const OutputKind* kind = nullptr;  // nullptr: the screens directory
    int parent_fd = -1;                // its directory, O_PATH
    std::string name;                  // its last component
    int fd = -1;                       // the output itself, once it exists and is checked
    struct stat info {};               // of fd
    bool existed = false;
    bool created = false;
    std::FILE* stream = nullptr;
  };

  Status CheckOne(Output& output, const struct stat* file);
  Status CheckPlaces(const std::string& file_host_path) const;
  Status CheckIdentities() const;
  void RollBack();

  std::vector<Output> outputs_;
};

// A single file output, checked and opened on its own (a recorder used
// without the launcher): its stream, or why it cannot be.
Result<std::FILE*> OpenOneOutput(const char* option, const std::string& path,
                                 const OutputKind& kind);

}  // namespace host
