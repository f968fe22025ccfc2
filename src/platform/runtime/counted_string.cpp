/*
 * Builds, compares and extends length-prefixed strings, keeping each length within 255 so that the
 * uint8_t count cannot wrap.
 */
#include "platform/runtime/counted_string.h"

CountedString CountedString::From(const char* zero_terminated) {
  CountedString result{};
  while (result.length < 255 && zero_terminated[result.length] != 0) {
    result.text[result.length] = zero_terminated[result.length];
    ++result.length;
  }
  return result;
}

bool CountedString::Equals(const char* zero_terminated) const {
  uint16_t i = 0;
  for (; i < length; ++i) {
    // The zero test comes first because the counted text may itself hold a zero byte, which would
    // otherwise match the terminator and let the loop read past it.
    if (zero_terminated[i] == 0 || zero_terminated[i] != text[i]) return false;
  }
  // Rejects a longer argument: "AB" against "ABC" stops with i = 2, on the C.
  return zero_terminated[i] == 0;
}

bool CountedString::Equals(const CountedString& other) const {
  if (length != other.length) return false;
  for (uint16_t i = 0; i < length; ++i) {
    if (text[i] != other.text[i]) return false;
  }
  return true;
}

void CountedString::Append(const CountedString& other) {
  // Counted first, so that appending a string to itself doubles it once.
  const uint8_t count = other.length;
  for (uint16_t i = 0; i < count && length < 255; ++i) text[length++] = other.text[i];
}

void CountedString::Append(char c) {
  if (length < 255) text[length++] = c;
}
