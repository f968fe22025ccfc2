#include "program/viewer/banner.h"

#include <cstddef>

#include "program/runtime/console.h"
#include "program/viewer/colors.h"

namespace {

// One character of a banner line: its position in BannerAlphabet, or a
// literal character where the alphabet has none (marks, digits, dots).
struct BannerChar {
  uint8_t position;
  char literal;
};
constexpr uint8_t kLiteral = 0xFF;

template <size_t N>
struct BannerLine {
  BannerChar chars[N - 1];
};

// Encodes a line at compile time: each character found in the alphabet is
// kept as its position, every other one as a literal.
template <size_t N>
consteval BannerLine<N> EncodeBannerLine(const char (&text)[N]) {
  BannerLine<N> line{};
  for (size_t i = 0; i + 1 < N; ++i) {
    line.chars[i] = {kLiteral, text[i]};
    for (size_t p = 0; p + 1 < sizeof(BannerAlphabet); ++p) {
      if (BannerAlphabet[p] == text[i]) {
        line.chars[i] = {static_cast<uint8_t>(p), 0};
        break;
      }
    }
  }
  return line;
}

constexpr auto kTitleLine = EncodeBannerLine("\xAF\xAF\xAF Tickwave 0.1 \xAE\xAE\xAE");
constexpr auto kCreditLine = EncodeBannerLine("Written by the Tickwave developers");

// One character at a time, as the banner has always been drawn.
template <size_t N>
void WriteBannerLine(const BannerLine<N>& line, uint8_t color) {
  ConsoleSetColor(color);
  for (const BannerChar& c : line.chars) {
    ConsoleWrite(c.position == kLiteral ? c.literal : BannerAlphabet[c.position]);
  }
  ConsoleEndLine();
}

}  // namespace

void WriteBannerTitle() { WriteBannerLine(kTitleLine, kLightBlue); }
void WriteBannerCredit() { WriteBannerLine(kCreditLine, kLightGreen); }
