/*
 * Turns one list entry into a directory prefix.
 */
#include "program/runtime/path_walk.h"

const char* NextListEntry(const char* list, char* candidate, uint16_t capacity, uint16_t& length) {
  length = 0;
  while (*list != 0 && *list != ';') {
    if (length < capacity) candidate[length++] = *list;
    // Steps on even when the candidate is full, so an overlong entry's tail never becomes the next
    // entry.
    ++list;
  }
  if (*list == ';') ++list;
  if (length < capacity && (length == 0 || !EndsDirectory(candidate[length - 1]))) {
    candidate[length++] = '\\';
  }
  return list;
}
