// Key names of a --keys list and the key words a US keyboard gives for
// them (scan code in the high byte, character in the low byte).
#include <array>
#include <cctype>
#include <string_view>

#include "platform/pcsim/keyboard.h"

namespace pcsim {

namespace {

// Scan codes of the printable characters 20h-7Eh on a US keyboard: the
// shifted characters share the scan code of their key.
constexpr std::array<uint8_t, 0x5F> kPrintableScanCodes = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

struct NamedKey {
  std::string_view name;
  KeyWord key;
};

constexpr NamedKey kNamedKeys[] = {
    {"ESC", 0x011B},   {"SPACE", 0x3920}, {"ENTER", 0x1C0D}, {"TAB", 0x0F09},
    {"BKSP", 0x0E08},  {"COMMA", 0x332C}, {"UP", 0x4800},    {"DOWN", 0x5000},
    {"LEFT", 0x4B00},  {"RIGHT", 0x4D00}, {"F1", 0x3B00},    {"F2", 0x3C00},
    {"F3", 0x3D00},    {"F4", 0x3E00},    {"F5", 0x3F00},    {"F6", 0x4000},
    {"F7", 0x4100},    {"F8", 0x4200},    {"F9", 0x4300},    {"F10", 0x4400},
    {"F11", 0x8500},   {"F12", 0x8600},   {"ALT-D", 0x2000}, {"CTRL-BREAK", 0x0000},
};

}  // namespace

std::optional<KeyWord> KeyWordByName(const std::string& name) {
  if (name.size() == 1) {
    const auto c = static_cast<unsigned char>(name[0]);
    if (c < 0x20 || c > 0x7E || c == ',') return std::nullopt;
    return static_cast<KeyWord>((kPrintableScanCodes[c - 0x20] << 8) | c);
  }
  for (const NamedKey& k : kNamedKeys) {
    if (k.name == name) return k.key;
  }
  return std::nullopt;
}

// "a,ESC@40,SPACE": each item a key name, optionally @ and a decimal tick.
// A name is taken whole before the last '@', so "@" and "@@5" work.
bool ParseKeyList(const std::string& list, std::vector<ScriptedKey>& keys, std::string& error) {
  keys.clear();
  if (list.empty()) return true;
  size_t start = 0;
  while (true) {
    const size_t comma = list.find(',', start);
    const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    std::string name = item;
    std::optional<uint64_t> at_tick;
    const size_t at = item.rfind('@');
    if (at != std::string::npos && at > 0) {
      const std::string digits = item.substr(at + 1);
      bool numeric = !digits.empty() && digits.size() <= 18;
      for (char c : digits) numeric = numeric && std::isdigit(static_cast<unsigned char>(c));
      if (numeric) {
        name = item.substr(0, at);
        at_tick = std::stoull(digits);
      }
    }
    const std::optional<KeyWord> key = KeyWordByName(name);
    if (!key) {
      error = "unknown key '" + name + "' in the key list";
      keys.clear();
      return false;
    }
    keys.push_back(ScriptedKey{*key, at_tick});
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

}  // namespace pcsim
