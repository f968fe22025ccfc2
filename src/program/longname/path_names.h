// Long and short path names: the host's conversions by service 7160h, each
// with a fallback of its own that the layer uses for the rest of the run
// after the host's first "not supported" answer. ServiceError is 0 after a
// conversion that succeeded, else the DOS code of the failure.
#pragma once

#include "program/runtime/counted_string.h"

namespace longname {

// The full path of `path` (7160h, CL = 0); the path unchanged on failure.
CountedString FullPathName(const CountedString& path);

// The long form of `path` (7160h, CL = 2); the path unchanged on failure.
CountedString LongPathName(const CountedString& path);

// The upper-case short path of an existing entry, rebuilt component by
// component with directory searches; empty when it is not found.
CountedString ShortPathBySearch(const CountedString& path);

// The full path of `path`, found by entering its directory and reading the
// current directory back; every drive's current directory is as before.
CountedString FullPathByDirChange(const CountedString& path);

// Turns a name of more than 8 characters into the search pattern of its
// short alias: its first 6 characters, a tilde and a question mark.
void AliasPattern(CountedString& name);

}  // namespace longname
