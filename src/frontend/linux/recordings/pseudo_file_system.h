// Whether a host file lies on one of the kernel's pseudo-file systems
// (procfs, sysfs, debugfs, cgroupfs, ...). Their files are no files: a
// write there is a command to the kernel (the hostname, a process's name),
// a read may consume what it returns (the kernel's log queue), and each
// reports a size of 0 whatever it holds. No recording is written there and
// no FILE is read from there.
#pragma once

#include <string>

namespace host {

// The name of the pseudo-file system the descriptor `fd` (of any kind,
// O_PATH too) lies on ("procfs", ...), or "" for an ordinary one and when
// the kernel cannot say.
std::string PseudoFileSystemOf(int fd);

// The same for a path, links followed ("" when it does not exist).
std::string PseudoFileSystemAt(const std::string& path);

}  // namespace host
