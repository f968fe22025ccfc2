// Key names of a --keys list and the key words a US keyboard gives for
// them (scan code in the high byte, character in the low byte).
#include <cctype>
#include <string_view>

#include "machine/pcsim/keyboard.h"
#include "machine/pcsim/us_keyboard.h"

namespace pcsim {

std::optional<KeyWord> KeyWordByName(const std::string& name) {
  if (name.size() == 1) {
    const auto c = static_cast<unsigned char>(name[0]);
    if (c < 0x20 || c > 0x7E || c == ',') return std::nullopt;
    return us_keyboard::PrintableKey(c);
  }
  for (const us_keyboard::NamedKey& k : us_keyboard::kNamedKeys) {
    if (k.name == name) return k.key;
  }
  return std::nullopt;
}

namespace {

// An item as a message quotes it: a long one cut after 60 bytes (at a
// character's start), so that a mistyped list of any size makes a short
// message.
std::string QuotedItem(const std::string& item) {
  constexpr size_t kMaxQuoted = 60;
  if (item.size() <= kMaxQuoted) return "'" + item + "'";
  size_t cut = kMaxQuoted;
  while (cut > 0 && (static_cast<unsigned char>(item[cut]) & 0xC0) == 0x80) --cut;
  return "'" + item.substr(0, cut) + "...'";
}

}  // namespace

// "a,ESC@40,SPACE": each item a key name, optionally @ and a decimal tick.
// A name is taken whole before the last '@', so "@" and "@@5" work.
bool ParseKeyList(const std::string& list, std::vector<ScriptedKey>& keys, std::string& error) {
  keys.clear();
  if (list.empty()) return true;
  size_t start = 0;
  while (true) {
    const size_t comma = list.find(',', start);
    const std::string item =
        list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    std::string name = item;
    std::optional<uint64_t> at_tick;
    const size_t at = item.rfind('@');
    if (at != std::string::npos && at > 0) {
      const std::string digits = item.substr(at + 1);
      bool numeric = !digits.empty();
      for (char c : digits) numeric = numeric && std::isdigit(static_cast<unsigned char>(c));
      if (numeric) {
        // Read digit by digit, stopping past the limit: no length overflows.
        uint64_t tick = 0;
        for (char c : digits) {
          tick = tick * 10 + static_cast<uint64_t>(c - '0');
          if (tick > kMaxScriptedTick) break;
        }
        if (tick > kMaxScriptedTick) {
          error = "the tick of " + QuotedItem(item) +
                  " is past a simulated week; the last tick a key " + "may name is " +
                  std::to_string(kMaxScriptedTick);
          keys.clear();
          return false;
        }
        name = item.substr(0, at);
        at_tick = tick;
      }
    }
    const std::optional<KeyWord> key = KeyWordByName(name);
    if (!key) {
      error = "unknown key " + QuotedItem(name) + " in the key list";
      keys.clear();
      return false;
    }
    keys.push_back(ScriptedKey{*key, at_tick});
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

}  // namespace pcsim
