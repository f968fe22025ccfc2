// How the FILE argument of `tickwave FILE` reaches the program.
//
// The program opens its file through the plain DOS services, which see
// only 8.3 names, and takes its parameters by the plain rule, where a space
// always separates. A host file whose path holds a long name or a space is
// therefore handed over by its short path (the aliases the simulated DOS
// gives every long name), and a path too long for DOS by a drive of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/pcsim/settings.h"

namespace host {

// The longest name a DOS program's file record holds.
constexpr size_t kMaxDosPathLength = 79;

struct FileArgument {
  std::string dos_text;                         // the parameter as DOS sees it
  std::optional<pcsim::DriveMapping> own_drive; // a drive mapped for the file
};

// The short DOS path of an existing host path below "/" ("\HOME\ME\A~1.TXT"),
// or nullopt when a component does not exist.
std::optional<std::string> ShortHostPath(const std::string& absolute_host_path);

// The host path that DOS opens for FILE as the command tail spells it, on
// a machine with `drives` and `current_drive`: an absolute host path on
// the drive of the host root (on the current drive when none maps it), a
// relative one in the current drive's current directory (for C: the host
// working directory, for the first --drive its root), a DOS path with a
// drive letter ("D:HI.TXT") on that drive. The launcher's checks of FILE
// and the program's open thus see the same file. Lexically normal, not
// resolved through links; "" when the drive letter is not mapped.
std::string HostPathOfFile(const std::string& host_argument,
                           const std::vector<pcsim::DriveMapping>& drives, char current_drive);

// Places FILE, found at `host_path` (HostPathOfFile): as typed when DOS
// can take it so (every component an 8.3 name, the whole within DOS's
// length), else by its short path on `root_drive`, else by its short name
// on a free drive mapped at its directory. A file that does not exist, or
// no drive at the host root (root_drive 0), keeps the argument as typed,
// so the program reports it.
FileArgument PlaceFileArgument(const std::string& host_argument, const std::string& host_path,
                               char root_drive,
                               const std::vector<pcsim::DriveMapping>& drives);

// Why FILE, found at `host_path`, is not handed to the program ("" when it
// is): a FIFO, device, socket or directory is never opened (a FIFO would
// wait for a writer for ever, a terminal would read the user's line), and
// a regular file holding a NUL byte among its first 64 KiB is a binary
// file, not text. A file that does not exist or cannot be read is handed
// over, so the program reports it.
std::string FileRefusal(const std::string& shown_argument, const std::string& host_path);

}  // namespace host
