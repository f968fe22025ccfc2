// Ctrl+C is a key of the program (character 03h, as on a PC), so a user
// who presses it to leave would be stuck: a second Ctrl+C within two
// seconds of the first ends the run. Pure: bytes and times in.
#pragma once

#include <cstdint>
#include <optional>

namespace host {

constexpr uint64_t kCtrlCPairMs = 2000;
// The exit code of a run so ended, the shell's code for an interrupt.
constexpr int kCtrlCPairExitCode = 130;
constexpr char kCtrlCPairReason[] = "ended by Ctrl+C pressed twice";

class CtrlCPair {
 public:
  // A byte from the terminal, read at `now_ms`: whether it is the second
  // Ctrl+C of a pair.
  bool Feed(uint8_t byte, uint64_t now_ms) {
    if (byte != kCtrlC) return false;
    if (first_ms_ && now_ms - *first_ms_ <= kCtrlCPairMs) return true;
    first_ms_ = now_ms;
    return false;
  }

 private:
  static constexpr uint8_t kCtrlC = 0x03;
  std::optional<uint64_t> first_ms_;
};

}  // namespace host
