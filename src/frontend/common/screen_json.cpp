// The screen as the JSON object of --screens (screen_json.h), apart from
// the writer (recordings/screens_writer.cpp), so that the web page reads
// its screens the same way.
#include <string>

#include "frontend/common/cp437.h"
#include "frontend/common/screen_json.h"

namespace host {
namespace {

void AppendJsonGlyph(uint8_t byte, std::string& out) {
  const char16_t glyph = kCp437ToUnicode[byte];
  // These two characters would otherwise end the string or start an escape.
  if (glyph == u'"' || glyph == u'\\') out += '\\';
  AppendUtf8(glyph, out);
}

}  // namespace

// Reads the cells twice, for text and then attributes. screen.rows must not exceed kMaxScreenRows,
// as At checks no bounds.
std::string ScreenJson(const ScreenImage& screen, uint64_t tick) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Only an estimate, 7660 bytes for 25 rows. A row of three-byte glyphs takes 240 bytes of text
  // and 160 of attributes, and the string then grows as needed.
  out.reserve(160 + screen.rows * 300);
  out += "{\"tick\":" + std::to_string(tick);
  // to_string promotes the uint8_t fields to int, so they come out as numbers, not characters.
  out += ",\"mode\":" + std::to_string(screen.mode);
  out += ",\"rows\":" + std::to_string(screen.rows);
  out += ",\"cursor\":{\"row\":" + std::to_string(screen.cursor_row);
  out += ",\"col\":" + std::to_string(screen.cursor_col);
  out += ",\"start\":" + std::to_string(screen.cursor_start);
  out += ",\"end\":" + std::to_string(screen.cursor_end);
  out += ",\"type\":" + std::to_string(screen.cursor_type);
  out += "},\"text\":[";
  for (uint8_t row = 0; row < screen.rows; ++row) {
    if (row > 0) out += ',';
    out += '"';
    for (uint8_t col = 0; col < kScreenColumns; ++col) {
      AppendJsonGlyph(screen.At(row, col).character, out);
    }
    out += '"';
  }
  out += "],\"attr\":[";
  for (uint8_t row = 0; row < screen.rows; ++row) {
    if (row > 0) out += ',';
    out += '"';
    for (uint8_t col = 0; col < kScreenColumns; ++col) {
      const uint8_t attribute = screen.At(row, col).attribute;
      // High digit first: attribute 1Eh is written as 1E.
      out += kHex[attribute >> 4];
      out += kHex[attribute & 0xF];
    }
    out += '"';
  }
  out += "]}\n";
  return out;
}

}  // namespace host
