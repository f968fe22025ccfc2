// The BIOS keyboard buffer in the BIOS data area: a ring of key words
// between the offsets at 0040:0080 and 0040:0082, head at 001A (the next
// key to read), tail at 001C (where the next key goes); empty when equal.
#pragma once

#include <cstdint>

bool KeyBufferEmpty();
// Stores a key word at the tail as the keyboard interrupt would; false
// when the buffer is full.
bool KeyBufferPut(uint16_t key_word);
