// CountedString: a length byte followed by up to 255 characters, the form of
// every string that crosses an interface of the program.
#pragma once

#include <cstdint>

struct CountedString {
  uint8_t length;
  char text[255];  // character i (1-based) is text[i - 1]

  // Builds one from a zero-terminated text, cut at 255 characters.
  static CountedString From(const char* zero_terminated);
  bool Equals(const char* zero_terminated) const;
  bool Equals(const CountedString& other) const;
  // Appends as much of `other` as fits in 255 characters.
  void Append(const CountedString& other);
  void Append(char c);
};
static_assert(sizeof(CountedString) == 256, "length byte and 255 characters");
