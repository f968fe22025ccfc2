// The size of text as the text view reads it, worked out without writing
// the view out: for bytes that each are one character of the view (code
// page 437 text, or ASCII in a UTF-8 file), the view is the bytes plus a
// CR before each bare LF plus the spaces a tab widens to. That takes a few
// vector compares a 16 bytes and a memchr for the tabs, so the size of a
// file of hundreds of megabytes is known in a few tens of milliseconds,
// where decoding every block takes a second or so.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/pcsim/dos/text_view.h"

namespace pcsim::dos {

// How many of `count` bytes from `bytes` are ASCII (below 80h) before the
// first that is not.
size_t AsciiPrefix(const uint8_t* bytes, size_t count);

// Moves `at` over `count` bytes that each are one view character: the
// host bytes, the view bytes they become, and the column and CR state
// after them, the same as the view's decoding would leave them.
void CountDosText(const uint8_t* bytes, size_t count, TextView::Checkpoint& at);

}  // namespace pcsim::dos
