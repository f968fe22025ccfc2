// The layer's path operations: expansion and splitting with long names,
// and the path search that tests existence with the long-name attribute
// service. Texts are at most 255 characters; every join is cut there.
//
// SearchPath (slot 17) gives the first match of a name by itself, then
// behind each directory of a list separated by semicolons, or the empty
// string; it falls back to the run-time's search when the host does not
// know 7143h.
#pragma once

#include <cstdint>

#include "program/longname/replacements.h"

namespace longname {

// A full path of `name` whose directory part comes from the long-name
// services: the current directory for a name without one, else the full
// path of its directory part. The name part is taken as written. The first
// time a service behind it answers "not supported", path expansion is plain
// for the rest of the run.
CountedString ExpandPath(const CountedString& name);

// Splits a path into its directory (up to and including the last colon or
// backslash), its name and its extension (from the last dot of the name),
// without the short-name limits.
void SplitPath(const CountedString& path, CountedString& dir, CountedString& name,
               CountedString& ext);

// Walks the candidates of a search with service 7143h, building each in
// `buffer` (capacity characters and a zero byte): true when the host
// answered, the buffer then holding the match or the empty text; false when
// it answered "not supported".
bool SearchDirList(const char* list, const char* name, uint16_t capacity, char* buffer);

}  // namespace longname
