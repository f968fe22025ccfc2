// Ctrl+C is a key of the program (character 03h, as on a PC), so a user
// who presses it to leave would be stuck: a second Ctrl+C within two
// seconds of the first ends the run. The first one says so, for those two
// seconds, where the PC's screen is not: in the terminal's window title,
// and on a line below the screen when the terminal has rows to spare.
// Pure: bytes and times in, text out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

constexpr uint64_t kCtrlCPairMs = 2000;
constexpr char kCtrlCPairReason[] = "ended by Ctrl+C pressed twice";
constexpr char kCtrlCNotice[] = "Ctrl+C again to quit";
constexpr uint8_t kCtrlCByte = 0x03;

class CtrlCPair {
 public:
  // A byte from the terminal, read at `now_ms`: whether it is the second
  // Ctrl+C of a pair.
  bool Feed(uint8_t byte, uint64_t now_ms) {
    if (byte != kCtrlCByte) return false;
    if (first_ms_ && now_ms - *first_ms_ <= kCtrlCPairMs) return true;
    first_ms_ = now_ms;
    return false;
  }
  // When the Ctrl+C fed last stops waiting for its second (none fed yet:
  // nothing).
  std::optional<uint64_t> waits_until_ms() const {
    if (!first_ms_) return std::nullopt;
    return *first_ms_ + kCtrlCPairMs;
  }

 private:
  std::optional<uint64_t> first_ms_;
};

// The terminal text that shows the notice: the window title kept on the
// terminal's title stack (CSI 22;0t) and replaced (OSC 0), and, when
// `line_row` (1-based) is not 0, that row of the terminal written with the
// cursor and colours saved and restored around it (DECSC, DECRC).
inline std::string CtrlCNoticeShowText(int line_row) {
  std::string text = std::string("\x1b[22;0t\x1b]0;") + kCtrlCNotice + "\x07";
  if (line_row > 0) {
    text +=
        "\x1b"
        "7\x1b[" +
        std::to_string(line_row) + "H\x1b[0m\x1b[2K" + kCtrlCNotice +
        "\x1b"
        "8";
  }
  return text;
}

// The text that takes the notice away: the title cleared, then the one
// kept taken back from the stack (a terminal without the stack keeps the
// cleared one), and the line erased.
inline std::string CtrlCNoticeHideText(int line_row) {
  std::string text = "\x1b]0;\x07\x1b[23;0t";
  if (line_row > 0) {
    text +=
        "\x1b"
        "7\x1b[" +
        std::to_string(line_row) +
        "H\x1b[0m\x1b[2K\x1b"
        "8";
  }
  return text;
}

}  // namespace host
