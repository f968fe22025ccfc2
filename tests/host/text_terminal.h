// A small terminal for tests that look at what a terminal shows after the
// renderer's bytes: CUP, ED 2, EL, DECSTBM, CR, LF (scrolling in the
// margins), BS and UTF-8 glyphs, autowrap off; colours, cursor shape and
// visibility are read and ignored. Only the text is kept.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "frontend/common/cp437.h"

namespace host {

// Rows, columns and margins are counted from 0, and both margins belong to the scrolling region.
// State lasts from one Apply to the next, but a sequence or character must arrive whole within one
// call. After a failure, the bytes before the bad one have already taken effect.
class TextTerminal {
 public:
  explicit TextTerminal(int rows)
      : rows_(rows), text_(rows, std::u32string(80, U' ')), bottom_(rows - 1) {}

  // Applies `bytes`; false (with `error_`) at a byte it does not know.
  bool Apply(const std::string& bytes) {
    // Each branch moves `i` past what it has used up, as the loop itself does not.
    for (size_t i = 0; i < bytes.size();) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1B) {
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') return Unknown("ESC without [");
        size_t j = i + 2;
        // Gathers everything up to the final byte, 0x40 to 0x7E: "\x1b[1;25r" gives "1;25" and
        // 'r'.
        std::string params;
        while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) params += bytes[j++];
        if (j >= bytes.size()) return Unknown("a cut control sequence");
        if (!Control(params, bytes[j])) return false;
        i = j + 1;
      } else if (c == '\r') {
        col_ = 0;
        ++i;
      } else if (c == '\b') {
        if (col_ > 0) --col_;
        ++i;
      } else if (c == '\n') {
        // At the bottom margin only the rows within the margins move and the cursor stays;
        // elsewhere it goes down until the last row. The column is kept in both cases.
        if (row_ == bottom_) {
          for (int r = top_; r < bottom_; ++r) text_[r] = text_[r + 1];
          text_[bottom_] = std::u32string(80, U' ');
        } else if (row_ < rows_ - 1) {
          ++row_;
        }
        ++i;
      } else if (c < 0x20) {
        return Unknown("control byte " + std::to_string(c));
      } else {
        // The lead byte gives the length, and each following byte adds six bits: E2 96 88 makes
        // U+2588.
        const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (i + static_cast<size_t>(length) > bytes.size()) return Unknown("a cut character");
        char32_t glyph = length == 1   ? c
                         : length == 2 ? (c & 0x1F)
                         : length == 3 ? (c & 0x0F)
                                       : (c & 0x07);
        for (int k = 1; k < length; ++k) glyph = (glyph << 6) | (bytes[i + k] & 0x3F);
        i += static_cast<size_t>(length);
        text_[row_][col_] = glyph;
        // In the last column the cursor stays, so a further glyph overwrites that cell.
        if (col_ < 79) ++col_;
      }
    }
    return true;
  }

  // Row `row` in UTF-8.
  std::string Row(int row) const {
    std::string out;
    for (char32_t c : text_[row]) AppendUtf8(static_cast<char16_t>(c), out);
    return out;
  }
  const std::string& error() const { return error_; }
  int row() const { return row_; }
  int col() const { return col_; }

 private:
  bool Unknown(const std::string& what) {
    error_ = what;
    return false;
  }

  bool Control(const std::string& params, char final_byte) {
    std::vector<int> numbers;
    // -1 marks a parameter left out. One number is pushed even for empty `params`, so numbers[0]
    // exists; other characters, such as '?', are skipped.
    int n = -1;
    for (char ch : params) {
      if (ch >= '0' && ch <= '9') {
        n = (n < 0 ? 0 : n * 10) + (ch - '0');
      } else if (ch == ';') {
        numbers.push_back(n);
        n = -1;
      }
    }
    numbers.push_back(n);
    switch (final_byte) {
      case 'H':
        // Positions arrive counted from 1, and missing or too large ones are brought into range:
        // "5;10" is row 4, column 9.
        row_ = std::min(rows_, numbers[0] > 0 ? numbers[0] : 1) - 1;
        col_ = std::min(80, numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1) - 1;
        return true;
      case 'J':
        for (auto& line : text_) line = std::u32string(80, U' ');
        return true;
      case 'K':
        for (int c = col_; c < 80; ++c) text_[row_][c] = U' ';
        return true;
      case 'r':
        top_ = numbers[0] > 0 ? numbers[0] - 1 : 0;
        bottom_ = numbers.size() > 1 && numbers[1] > 0 ? numbers[1] - 1 : rows_ - 1;
        // Setting the margins sends the cursor home, so the renderer has to place it again
        // afterwards.
        row_ = col_ = 0;
        return true;
      case 'h':
      case 'l':
      case 'q':
      case 'm': return true;
      default: return Unknown("control " + params + final_byte);
    }
  }

  int rows_;
  std::vector<std::u32string> text_;
  int bottom_;
  int row_ = 0, col_ = 0, top_ = 0;
  std::string error_;
};

}  // namespace host
