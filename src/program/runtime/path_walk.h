// Steps of a walk over paths and directory lists that the run-time's own
// routines and the long-name layer share.
#pragma once

#include <cstdint>

// A colon or a backslash: what ends the directory part of a path.
inline bool EndsDirectory(char c) { return c == ':' || c == '\\'; }

// One entry of a directory list (entries separated by semicolons) as the
// start of a search candidate: the entry's characters, up to the next
// semicolon or the end of the list, are copied into `candidate` as far as
// `capacity` allows, then a backslash, unless the last one copied is a
// colon or a backslash already or no room is left; so an empty entry
// becomes the root of the current drive. `length` is the candidate's
// length afterwards. Returns where the next entry begins (past the
// semicolon); a semicolon at the very end leaves no entry after it.
const char* NextListEntry(const char* list, char* candidate, uint16_t capacity, uint16_t& length);
