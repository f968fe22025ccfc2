// CountedString: a length byte followed by up to 255 characters, the form of
// every string that crosses an interface of the program.
#pragma once

#include <cstdint>

struct CountedString {
  uint8_t length;
  char text[255];  // character i (1-based) is text[i - 1]

  bool Equals(const char* zero_terminated) const;
  bool Equals(const CountedString& other) const;
  // Appends as much of `other` as fits in 255 characters.
  void Append(const CountedString& other);
  void Append(char c);
};
static_assert(sizeof(CountedString) == 256, "length byte and 255 characters");

// The characters of `text` before its first zero byte, at most `limit`
// of them and never more than 255.
CountedString ZeroToCounted(const char* text, uint16_t limit = 255);

// A letter a-z raised to A-Z; every other character as it is (DOS names
// have no case beyond ASCII).
inline char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Writes the characters of `source`, at most `limit` and none from a zero
// byte among them on, followed by a zero byte to `destination`, which
// holds limit + 1 bytes. `destination` may be the string itself: the
// characters then move one place towards its start. Returns the number of
// characters written.
uint16_t CountedToZero(const CountedString& source, char* destination, uint16_t limit = 255);
