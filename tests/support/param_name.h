// Names for the cases of a parameterised test that gtest and ctest show
// as they are: without them each case is listed by its raw bytes, pointers
// included.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace test_support {

// The letters and digits of `text`, every run of other bytes as one '_',
// cut to a readable length.
inline std::string ReadableWords(const std::string& text) {
  constexpr size_t kMostCharacters = 40;
  std::string words;
  for (const char c : text) {
    if (words.size() >= kMostCharacters) break;
    if (std::isalnum(static_cast<unsigned char>(c))) {
      words += c;
    } else if (!words.empty() && words.back() != '_') {
      words += '_';
    }
  }
  return words;
}

inline std::string ReadableWords(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += " " + word;
  return ReadableWords(text);
}

// Bytes where each one counts: letters and digits as they are, every
// other byte as x and its two hex digits ("\x1b[A" is x1Bx5BA).
inline std::string ReadableBytes(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte)) {
      text += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "x%02X", byte);
      text += hex;
    }
  }
  return text;
}

// A case's name: its index (which keeps cases whose words are alike apart)
// and its readable text.
inline std::string CaseName(size_t index, const std::string& readable) {
  return "Case" + std::to_string(index) + (readable.empty() ? "" : "_" + readable);
}

}  // namespace test_support
