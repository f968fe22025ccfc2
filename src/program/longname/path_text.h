// The small text routines of the layer's path operations: single scans over
// counted strings, none of which can fail. Positions are 1-based, as the
// characters of a CountedString are numbered.
#pragma once

#include <cstdint>

#include "program/runtime/counted_string.h"

namespace longname {

// The text with a to z turned into A to Z; every other character unchanged.
CountedString UpperText(const CountedString& text);

// The text up to and including its last colon or backslash; empty if it has
// none.
CountedString DirPart(const CountedString& text);

// The text after its last colon or backslash; all of it if it has none.
CountedString NamePart(const CountedString& text);

// The text with a backslash appended unless it ends in one already; the
// empty text gives a single backslash. A text of 255 characters has no room
// for one more and comes back unchanged.
CountedString WithBackslash(const CountedString& text);

// The text's characters other than the space, in order, at most `limit` of
// them (none for a limit of 0 or less).
CountedString CopyWithoutSpaces(const CountedString& text, int16_t limit);

// The characters from `position` up to, not including, the next backslash
// or the end; `position` is left one past the stopping point, so a loop
// while position <= length walks the components of a path.
CountedString NextComponent(const CountedString& text, uint16_t& position);

// Two texts joined, cut at 255 characters.
CountedString Joined(const CountedString& first, const CountedString& second);

}  // namespace longname
