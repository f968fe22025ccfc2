// The glyphs of code page 437 in UTF-8, as the terminal shows the screen's
// characters (the table itself: platform/pcsim/code_page_437.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "machine/pcsim/code_page_437.h"

namespace host {

// The table lives with the simulated PC, which reads text into it too.
using pcsim::kCp437ToUnicode;

// Appends the UTF-8 form of a code point below 10000h.
inline void AppendUtf8(char16_t code_point, std::string& out) {
  const uint32_t c = code_point;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Appends the glyph of one code page 437 byte, in UTF-8.
inline void AppendCp437Glyph(uint8_t byte, std::string& out) {
  AppendUtf8(kCp437ToUnicode[byte], out);
}

}  // namespace host
