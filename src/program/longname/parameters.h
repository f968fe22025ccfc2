// Command-line parameters on a long-name host: a parameter may be enclosed
// in double quotes, so that it can hold spaces as long file names do.
//
// The scan, shared by ArgCount, LocateArg and ArgString: only the space
// separates parameters (a tab or another control character belongs to
// one). A run of quote characters opens as many levels, each pushed on
// QuoteStack; inside a quoted stretch a character equal to the top of the
// stack closes one level, and every other character, space included,
// belongs to the parameter. A quote character never belongs to a
// parameter, and a quote met in an unquoted stretch opens a new run within
// the same parameter. An unbalanced quote lets its parameter run to the end
// of the tail.
//
// ArgCount (slot 11) counts the parameters; ArgString (slot 12) gives
// parameter n without its quotes, at most 127 characters, and for n = 0
// the program's path in its long form (LongPathName).
#pragma once

#include <cstdint>

#include "program/longname/replacements.h"

namespace longname {

// The characters that open and close a quoted stretch, one bit per
// character code (c is bit c mod 8 of byte c div 8): the double quote.
struct QuoteCharSet {
  uint8_t bits[32];
  constexpr bool Has(uint8_t c) const { return (bits[c / 8] >> (c % 8)) & 1; }
};
inline constexpr QuoteCharSet QuoteChars = {{0, 0, 0, 0, 1u << ('"' % 8)}};
static_assert(QuoteChars.Has('"') && !QuoteChars.Has('\'') && !QuoteChars.Has(' '));

// The opening quotes of the parameter being scanned, the most recent on
// top: room for one per character of the longest tail.
struct QuoteStackState {
  uint8_t depth;
  char quotes[127];
};
extern QuoteStackState QuoteStack;

// The position (1-based) of the first character of parameter n that
// follows its opening quotes, or 0 when the tail has no parameter n.
// QuoteStack is left holding that parameter's opening quotes.
uint16_t LocateArg(uint16_t n);

}  // namespace longname
