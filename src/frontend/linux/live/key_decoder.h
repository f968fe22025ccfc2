// Turns the bytes a terminal sends into PC key words (scan code high,
// character low; an extended key has character 0).
//
// ESC is told apart from the escape sequences of arrow and function keys by
// time: an ESC that nothing follows within kEscapeTimeoutMs is the ESC key.
// ESC followed by a letter is that letter with Alt, as terminals send it.
// Ctrl+C is the key it is on a PC (character 03h, scan code 2Eh), not a
// signal. Pure: bytes and times in, keys out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

using PcKey = uint16_t;

constexpr uint32_t kEscapeTimeoutMs = 40;

class KeyDecoder {
 public:
  // A byte from the terminal, read at `now_ms`.
  void Feed(uint8_t byte, uint64_t now_ms);
  // The keys decoded so far; a lone ESC older than the timeout counts.
  std::vector<PcKey> Take(uint64_t now_ms);
  // Whether bytes wait for more (the caller should poll again soon).
  bool pending() const { return !sequence_.empty(); }

 private:
  void Finish(const std::string& sequence);
  // Whether `sequence` (starting with ESC) is complete.
  static bool Complete(const std::string& sequence);

  std::string sequence_;
  uint64_t sequence_start_ms_ = 0;
  std::vector<PcKey> keys_;
};

// The PC key word of a plain byte from the terminal (printable characters,
// Enter, Tab, Backspace, control keys); 0 when it has none.
PcKey KeyOfByte(uint8_t byte);
// The PC key word of a complete escape sequence; 0 when unknown.
PcKey KeyOfSequence(const std::string& sequence);

}  // namespace host
