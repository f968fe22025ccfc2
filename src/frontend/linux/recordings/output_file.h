// The pieces the output guard and the recorders share: what kind of
// recording a file is (and how an earlier one of that kind is known), the
// start of a file read from its descriptor, and a file created in a
// directory that is held open.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "frontend/common/result.h"

namespace host {

// A kind of recording. Its writer puts a mark at the start of every file it
// writes (a chunk, a header field, a first line) that no other program's
// file has by chance; `has_mark` finds it in a regular file open for
// reading, without moving the file's offset. Only a file with the mark (or
// an empty one) is ever replaced by a recording of the kind.
struct OutputKind {
  const char* what;  // "a WAV recording", for messages
  bool (*has_mark)(int fd);
};

// The first `size` bytes of the file open at `fd` (fewer when it is
// shorter), read with pread: the offset stays where it is.
std::string HeadOf(int fd, size_t size);

// Creates `name` in the directory open at `dir_fd`: a new regular file,
// never through a link, never over a name that is there; or the reason it
// cannot. `made` gets the new file's status.
Result<std::FILE*> CreateNewFileAt(int dir_fd, const std::string& name, struct stat& made);

// What a host file of that mode is, for a message: "a directory", "a
// FIFO", "a character device", ...; "a regular file" for one.
std::string KindOfFile(unsigned mode);

}  // namespace host
