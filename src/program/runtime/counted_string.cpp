/*
 * Compares, extends and converts strings whose length byte, not a terminator, marks their end,
 * keeping that length within 255.
 */
#include "program/runtime/counted_string.h"

bool CountedString::Equals(const char* zero_terminated) const {
  uint16_t i = 0;
  for (; i < length; ++i) {
    // The zero test stops at the other text's terminator, even where text[i] is a zero byte too.
    if (zero_terminated[i] == 0 || zero_terminated[i] != text[i]) return false;
  }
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

CountedString ZeroToCounted(const char* text, uint16_t limit) {
  CountedString result{};
  // Without this cut a limit of 300 would let the length byte wrap from 255 to 0.
  if (limit > 255) limit = 255;
  while (result.length < limit && text[result.length] != 0) {
    result.text[result.length] = text[result.length];
    ++result.length;
  }
  return result;
}

uint16_t CountedToZero(const CountedString& source, char* destination, uint16_t limit) {
  // The length is read before the first write, which may overwrite it.
  const uint8_t length = source.length;
  uint16_t count = 0;
  while (count < length && count < limit && source.text[count] != 0) {
    // Converting in place, text[count] lies one byte ahead of destination[count], so each
    // character is read before it is overwritten.
    destination[count] = source.text[count];
    ++count;
  }
  destination[count] = 0;
  return count;
}
