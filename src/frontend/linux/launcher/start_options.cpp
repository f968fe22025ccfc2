/*
 * Turns the two start option values into numbers the machine can use, or into an error that quotes
 * the rejected text. Both parsers check the shape before computing, so malformed input never
 * reaches the clock or the mode table.
 */
#include "frontend/linux/launcher/start_options.h"

#include <cctype>

#include "frontend/linux/launcher/launcher_options.h"

#include "machine/pcsim/clock.h"
#include "machine/pcsim/video.h"

namespace host {

namespace {

// Two decimal digits at `at`, no more than `max`.
std::optional<uint8_t> TwoDigits(const std::string& text, size_t at, uint8_t max) {
  // Reads two characters unchecked: the caller must ensure that at + 1 is inside the text.
  if (!std::isdigit(static_cast<unsigned char>(text[at])) ||
      !std::isdigit(static_cast<unsigned char>(text[at + 1]))) {
    return std::nullopt;
  }
  const int value = (text[at] - '0') * 10 + (text[at + 1] - '0');
  if (value > max) return std::nullopt;
  return static_cast<uint8_t>(value);
}

}  // namespace

Result<uint32_t> ParseStartTime(const std::string& text) {
  // The length is tested first, which keeps the fixed positions in range; "9:05:00.00" has 10
  // characters and is refused.
  const bool shaped = text.size() == 11 && text[2] == ':' && text[5] == ':' && text[8] == '.';
  const std::optional<uint8_t> hours = shaped ? TwoDigits(text, 0, 23) : std::nullopt;
  const std::optional<uint8_t> minutes = shaped ? TwoDigits(text, 3, 59) : std::nullopt;
  const std::optional<uint8_t> seconds = shaped ? TwoDigits(text, 6, 59) : std::nullopt;
  const std::optional<uint8_t> hundredths = shaped ? TwoDigits(text, 9, 99) : std::nullopt;
  if (!hours || !minutes || !seconds || !hundredths) {
    return Error{
        "--start-time is a time of day HH:MM:SS.cc from 00:00:00.00 to 23:59:59.99 (got '" +
        ShownArgument(text) + "')"};
  }
  return pcsim::Clock::TicksFromTime({*hours, *minutes, *seconds, *hundredths});
}

Result<uint8_t> ParseStartMode(const std::string& text) {
  const bool hex = !text.empty() && (text.back() == 'h' || text.back() == 'H');
  const std::string digits = hex ? text.substr(0, text.size() - 1) : text;
  unsigned value = 0;
  // Three digits at most keep the value from overflowing; "h" alone leaves no digits and fails.
  bool ok = !digits.empty() && digits.size() <= 3;
  for (char c : digits) {
    if (!ok) break;
    const auto byte = static_cast<unsigned char>(c);
    if (std::isdigit(byte)) {
      // "13h" gives 1 * 16 + 3 = 19, the same mode as "19".
      value = value * (hex ? 16 : 10) + static_cast<unsigned>(c - '0');
    } else if (hex && std::isxdigit(byte)) {
      value = value * 16 + static_cast<unsigned>(std::tolower(byte) - 'a' + 10);
    } else {
      ok = false;
    }
  }
  // The range test must precede the narrowing: "113h" is 275, which would wrap to 13h. The VGA is
  // the widest check here; MakeMachineSettings tests the chosen adapter later.
  if (!ok || value > 0xFF ||
      !pcsim::IsVideoMode(static_cast<uint8_t>(value), pcsim::Adapter::Vga)) {
    return Error{
        "--start-mode is a video mode: 0 to 3 or 7 (text), 4 to 6 or 0Dh to 13h (graphics) (got '" +
        ShownArgument(text) + "')"};
  }
  return static_cast<uint8_t>(value);
}

}  // namespace host
