// The viewer's two keyboard routines, on the BIOS keyboard buffer that the
// keyboard interrupt fills in the background.
#pragma once

#include <cstdint>

// PeekKey's answer when no key is pending; matches no character code.
constexpr int16_t kNoKey = -1;

// The character code of the oldest pending key (0 for an extended key), or
// kNoKey. Never waits and leaves the key in the buffer.
int16_t PeekKey();

// Drops every pending key.
void DiscardKeys();
