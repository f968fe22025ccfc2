/*
 * Turns a key name into its BIOS key word: a single character is computed directly, and longer
 * names are looked up in the shared keyboard table.
 */
#include "key_names.h"

#include "machine/pcsim/us_keyboard.h"

namespace {

bool SameName(const char* name, uint16_t length, const char* known) {
  uint16_t i = 0;
  for (; i < length; ++i) {
    if (known[i] == '\0' || known[i] != name[i]) return false;
  }
  // Both must end together, or "F1" would match "F12".
  return known[i] == '\0';
}

}  // namespace

bool KeyWordByName(const char* name, uint16_t length, uint16_t& key_word) {
  if (length == 1) {
    const uint8_t character = static_cast<uint8_t>(name[0]);
    if (character < 0x20 || character > 0x7E || character == ',') return false;
    key_word = us_keyboard::PrintableKey(character);
    return true;
  }
  for (const us_keyboard::NamedKey& key : us_keyboard::kNamedKeys) {
    if (SameName(name, length, key.name)) {
      key_word = key.key;
      return true;
    }
  }
  return false;
}
