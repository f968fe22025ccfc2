// Key names of a key script, as the headless runs of build/tickwave take
// them: one printable character other than the comma, or ESC SPACE ENTER
// TAB BKSP COMMA UP DOWN LEFT RIGHT F1-F12 ALT-D CTRL-BREAK.
#pragma once

#include <cstdint>

// The BIOS key word (scan code high, character low) of the name at
// `name` of `length` characters; false for an unknown name.
bool KeyWordByName(const char* name, uint16_t length, uint16_t& key_word);
