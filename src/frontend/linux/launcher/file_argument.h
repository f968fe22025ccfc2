// How the FILE argument of `tickwave FILE` reaches the program.
//
// Through the plain DOS services the program sees only 8.3 names, and it
// takes its parameters by the plain rule, where a space always separates.
// A host file whose path holds a long name or a space is therefore handed
// over by its short path (the aliases the simulated DOS gives every long
// name), and a path too long for DOS by a drive of its own. On a host with
// long names the program opens its file by a long name and takes a quoted
// parameter whole: the path then goes as typed, long names and all, in
// quotes when it holds a space. Only a path that no long name can spell
// (a component holding a quote or another character a long name cannot
// hold, or a name that differs from another only in case) or one longer
// than a file record holds goes by its short path there.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frontend/common/result.h"
#include "machine/pcsim/dos/directory_cache.h"
#include "machine/pcsim/settings.h"

namespace host {

// The longest name a DOS program's file record holds.
constexpr size_t kMaxDosPathLength = 79;

enum class FileNaming : uint8_t {
  ShortNames,  // every component an 8.3 name or alias
  LongNames,   // long names, the path quoted when it holds a space
};

struct FileArgument {
  std::string dos_text;                          // the parameter as DOS sees it
  std::optional<pcsim::DriveMapping> own_drive;  // a drive mapped for the file
};

// Each of the functions below lists a directory through `tables` (the
// launcher hands the same tables to the simulated DOS, so that a run lists
// a directory once), or through tables of its own when given none.

// The short DOS path of an existing host path below "/" ("\HOME\ME\A~1.TXT"),
// as the DOS kernel spells it (pcsim::dos::DosPathOfHostPath), or nullopt
// when a component does not exist. In a directory that cannot
// be listed (mode 0711) a component that is an 8.3 name goes upper-cased,
// as DOS finds it there by trying the name; `through_unlisted` false gives
// nullopt there instead.
std::optional<std::string> ShortHostPath(const std::string& absolute_host_path,
                                         pcsim::dos::DirectoryTables* tables = nullptr,
                                         bool through_unlisted = true);

// The host path that DOS opens for FILE as the command tail spells it, on
// a machine with `drives` and `current_drive`: an absolute host path on
// the drive of the host root (on the current drive when none maps it), a
// relative one in the current drive's current directory (for C: the host
// working directory, for the first --drive its root), a DOS path with a
// drive letter ("D:HI.TXT") on that drive. The launcher's checks of FILE
// and the program's open thus see the same file. Lexically normal, not
// resolved through links; "" when the drive letter is not mapped.
std::string HostPathOfFile(const std::string& host_argument,
                           const std::vector<pcsim::DriveMapping>& drives, char current_drive,
                           pcsim::dos::DirectoryTables* tables = nullptr);

// FILE where the kernel finds it, when that is not where DOS would: a
// host path whose ".." follows a symbolic link (`d/lnk/../which.txt` names
// which.txt in the parent of lnk's target, as `cat` reads it; DOS, which
// knows no links, would drop "lnk/.." from the text). The absolute host
// path, links resolved, for such an argument; "" for any other (one that
// DOS resolves as the kernel does, a DOS path with a drive letter, a
// directory that does not exist). A relative argument starts in
// `start_dir`.
std::string KernelResolvedFile(const std::string& host_argument, const std::string& start_dir);

// Places FILE, which the simulated DOS finds at `host_path` (HostPathOfFile;
// a relative argument starts in `start_dir`, the current drive's current
// directory on the host): as typed when DOS can take it so (every
// component an 8.3 name, or with FileNaming::LongNames a long name that
// the long-name services reach, quoted when it holds a space; the name
// within a file record's length), else by the short path of `host_path` on `root_drive`, else by
// its short name on a free drive mapped at its directory. A file that does
// not exist, or no drive at the host root (root_drive 0), keeps the
// argument as typed, so the program reports it.
FileArgument PlaceFileArgument(const std::string& host_argument, const std::string& host_path,
                               const std::string& start_dir, char root_drive,
                               const std::vector<pcsim::DriveMapping>& drives,
                               FileNaming naming = FileNaming::ShortNames,
                               pcsim::dos::DirectoryTables* tables = nullptr);

// The last name of a DOS path (`dos_text`, quoted or not) when DOS reads it
// as one of its devices (CON, NUL, AUX, PRN, CLOCK$, COMn, LPTn, in any case
// and with any extension): the device's name ("CON"); "" for a file's name.
std::string DeviceNamed(const std::string& dos_text);

// FILE opened once for the run (no descriptor for a file that does not
// exist or cannot be read), or why it is not handed to the program. It is reached without being
// opened (O_PATH: no device's open acts, no FIFO waits), checked on that descriptor, and only a
// regular file is then opened, from that descriptor and read-only: the
// simulated DOS types this descriptor (MachineSettings::launcher_file), so
// the file checked is the file typed, whatever is swapped in under its
// name. A final link is followed only by O_PATH, to what it names. A FIFO,
// device, socket or directory is refused (a FIFO would wait for a writer
// for ever, a terminal would read the user's line), and so is a file of a
// pseudo-file system and a binary file: one whose first 64 KiB hold a NUL
// byte, or, in an encoding of wider units (UTF-16, UTF-32, whose text
// holds NUL bytes by nature), whose text converted from `encoding` holds
// one. A file that does not exist or cannot be read is handed over
// without a descriptor, so the program reports it.
using CheckedFile = Result<std::shared_ptr<const pcsim::HostDescriptor>>;
CheckedFile OpenCheckedFile(const std::string& shown_argument, const std::string& host_path,
                            const std::string& encoding = "");

// The refusal of a binary file (see OpenCheckedFile) open at `fd`, from
// its first 64 KiB; ok for text.
constexpr size_t kBinaryCheckBytes = 64 * 1024;
Status BinaryRefusal(const std::string& shown_argument, int fd, const std::string& encoding = "");

// The refusal of OpenCheckedFile alone.
Status FileRefusal(const std::string& shown_argument, const std::string& host_path,
                   const std::string& encoding = "");

}  // namespace host
