// Creating a recording's file on the host. A path that names something
// other than a regular file (a FIFO, a device, a directory) is never
// written: the open does not wait for a FIFO's reader, and what it opened
// is looked at before anything is truncated.
#pragma once

#include <cstdio>
#include <string>

namespace host {

// Creates `path`, or empties the regular file that is there, for writing;
// nullptr and the reason ("it is a FIFO", ...) when it cannot.
std::FILE* CreateOutputFile(const std::string& path, std::string& reason);

// Creates `path`, which must not exist yet; nullptr and the reason when
// it cannot (a name that appeared since the directory was cleared).
std::FILE* CreateNewOutputFile(const std::string& path, std::string& reason);

// What a host file of that mode is, for a message: "a directory", "a
// FIFO", "a character device", ...; "a regular file" for one.
std::string KindOfFile(unsigned mode);

}  // namespace host
