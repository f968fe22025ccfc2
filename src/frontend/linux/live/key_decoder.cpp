#include "frontend/linux/live/key_decoder.h"

#include "machine/pcsim/us_keyboard.h"

#include <array>
#include <cctype>

namespace host {
namespace {

constexpr PcKey Key(uint8_t scan, uint8_t character) {
  return static_cast<PcKey>((scan << 8) | character);
}

constexpr const uint8_t* kScanOfPrintable = us_keyboard::kPrintableScanCodes;

constexpr PcKey kEsc = Key(0x01, 0x1B);

// Function keys F1-F12 as extended keys.
constexpr std::array<PcKey, 12> kFunctionKeys = {
    Key(0x3B, 0), Key(0x3C, 0), Key(0x3D, 0), Key(0x3E, 0), Key(0x3F, 0), Key(0x40, 0),
    Key(0x41, 0), Key(0x42, 0), Key(0x43, 0), Key(0x44, 0), Key(0x85, 0), Key(0x86, 0),
};

PcKey KeyOfFinalLetter(char final_byte) {
  switch (final_byte) {
    case 'A': return Key(0x48, 0);  // up
    case 'B': return Key(0x50, 0);  // down
    case 'C': return Key(0x4D, 0);  // right
    case 'D': return Key(0x4B, 0);  // left
    case 'H': return Key(0x47, 0);  // home
    case 'F': return Key(0x4F, 0);  // end
    case 'P': return kFunctionKeys[0];
    case 'Q': return kFunctionKeys[1];
    case 'R': return kFunctionKeys[2];
    case 'S': return kFunctionKeys[3];
    default: return 0;
  }
}

// "ESC [ n ~" keys.
PcKey KeyOfTildeNumber(int number) {
  // The numbers of one key side by side.
  // clang-format off
  switch (number) {
    case 1: case 7: return Key(0x47, 0);  // home
    case 2: return Key(0x52, 0);          // insert
    case 3: return Key(0x53, 0);          // delete
    case 4: case 8: return Key(0x4F, 0);  // end
    case 5: return Key(0x49, 0);          // page up
    case 6: return Key(0x51, 0);          // page down
    case 11: case 12: case 13: case 14: case 15: return kFunctionKeys[number - 11];
    case 17: case 18: case 19: case 20: case 21: return kFunctionKeys[number - 12];
    case 23: case 24: return kFunctionKeys[number - 13];
    default: return 0;
  }
  // clang-format on
}

}  // namespace

PcKey KeyOfByte(uint8_t byte) {
  if (byte >= 0x20 && byte <= 0x7E) return Key(kScanOfPrintable[byte - 0x20], byte);
  switch (byte) {
    case 0x0D:
    case 0x0A: return Key(0x1C, 0x0D);  // Enter
    case 0x09: return Key(0x0F, 0x09);  // Tab
    case 0x7F:
    case 0x08: return Key(0x0E, 0x08);  // Backspace
    case 0x1B: return kEsc;
    case 0x00: return Key(0x03, 0x00);  // Ctrl+@ (Ctrl+2)
    default: break;
  }
  if (byte >= 0x01 && byte <= 0x1A) {
    // Ctrl+letter: the control character on the letter's key.
    return Key(kScanOfPrintable['a' + byte - 1 - 0x20], byte);
  }
  return 0;
}

PcKey KeyOfSequence(const std::string& sequence) {
  if (sequence.size() < 2 || sequence[0] != 0x1B) return 0;
  if (sequence.size() == 2) {
    // ESC letter: Alt+letter, an extended key with the letter's scan code.
    const unsigned char c = static_cast<unsigned char>(sequence[1]);
    if (std::isalpha(c)) return Key(kScanOfPrintable[std::tolower(c) - 0x20], 0);
    return 0;
  }
  const char final_byte = sequence.back();
  if (sequence[1] == 'O') return KeyOfFinalLetter(final_byte);  // SS3 keys
  if (sequence[1] != '[') return 0;
  if (final_byte == '~') {
    // ESC [ n ~ or ESC [ n ; modifiers ~
    int number = 0;
    for (size_t i = 2; i < sequence.size() && std::isdigit(static_cast<unsigned char>(sequence[i]));
         ++i) {
      number = number * 10 + (sequence[i] - '0');
    }
    return KeyOfTildeNumber(number);
  }
  return KeyOfFinalLetter(final_byte);  // ESC [ A, ESC [ 1 ; 5 A, ...
}

bool KeyDecoder::Complete(const std::string& sequence) {
  if (sequence.size() < 2) return false;
  const char second = sequence[1];
  if (second == '[') {
    if (sequence.size() < 3) return false;
    const unsigned char last = static_cast<unsigned char>(sequence.back());
    return last >= 0x40 && last <= 0x7E;  // a CSI final byte
  }
  if (second == 'O') return sequence.size() >= 3;
  return true;  // ESC and one other character
}

void KeyDecoder::Finish(const std::string& sequence) {
  if (const PcKey key = KeyOfSequence(sequence)) keys_.push_back(key);
  sequence_.clear();
}

void KeyDecoder::Feed(uint8_t byte, uint64_t now_ms) {
  if (!sequence_.empty()) {
    if (now_ms - sequence_start_ms_ > kEscapeTimeoutMs) {
      // The ESC before this byte was the key itself.
      if (sequence_.size() == 1) keys_.push_back(kEsc);
      sequence_.clear();
    } else if (byte == 0x1B && sequence_.size() == 1) {
      keys_.push_back(kEsc);  // ESC ESC: the first one was the key
      sequence_start_ms_ = now_ms;
      return;
    } else {
      sequence_ += static_cast<char>(byte);
      if (Complete(sequence_))
        Finish(sequence_);
      else if (sequence_.size() > 16)
        sequence_.clear();  // not a key's
      return;
    }
  }
  if (byte == 0x1B) {
    sequence_.assign(1, static_cast<char>(0x1B));
    sequence_start_ms_ = now_ms;
    return;
  }
  if (const PcKey key = KeyOfByte(byte)) keys_.push_back(key);
}

std::vector<PcKey> KeyDecoder::Take(uint64_t now_ms) {
  if (!sequence_.empty() && now_ms - sequence_start_ms_ > kEscapeTimeoutMs) {
    if (sequence_.size() == 1) keys_.push_back(kEsc);
    sequence_.clear();
  }
  std::vector<PcKey> keys;
  keys.swap(keys_);
  return keys;
}

}  // namespace host
