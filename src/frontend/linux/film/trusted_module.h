// Whether a file of code may be loaded into the program: only one as
// trusted as the program itself, so that no other user of the machine can
// make a run of `tickwave --video` run code of theirs.
//
// The rule, checked on descriptors while the path is walked from "/" (no
// symbolic link followed on the way, the file's directory resolved first):
// - the file is a regular file owned by root or by the user running the
//   program, and writable by neither its group nor others;
// - its directory is owned by root or by that user and writable by neither
//   group nor others (a shared directory such as /tmp is never trusted,
//   sticky or not: anyone may put a file there);
// - every directory above it is owned by root or by that user and is not
//   writable by group or others, unless it is sticky (mode 1777, as /tmp):
//   there no other user can rename or remove what the owner put in it.
// The file is loaded from the descriptor that was checked, so that nothing
// can be swapped in between.
#pragma once

#include <sys/types.h>

#include <string>

namespace host {

// Opens `path` (absolute) for reading when it follows the rule for `user`;
// its descriptor, or -1 and in `reason` why not ("/tmp is writable by
// others", ...).
int OpenTrustedFile(const std::string& path, uid_t user, std::string& reason);

}  // namespace host
