/*
 * Builds new counted strings from constant inputs, so a caller's text is never altered. DirPart
 * and NamePart cut at the same DirectoryLength, so joining their results gives the text back. Only
 * NextComponent carries progress between calls, in the caller's position.
 */
#include "program/longname/path_text.h"

#include "program/runtime/path_walk.h"

namespace longname {
namespace {

// The number of characters up to and including the last colon or
// backslash; 0 when there is none.
uint16_t DirectoryLength(const CountedString& text) {
  // Scanning back from the end makes i both the separator's 1-based position and the length
  // through it: "C:\A\B" gives 5.
  uint16_t i = text.length;
  while (i > 0 && !EndsDirectory(text.text[i - 1])) --i;
  return i;
}

// Here `from` is a 0-based index; the caller keeps from + count within the text, as nothing is
// checked.
CountedString Slice(const CountedString& text, uint16_t from, uint16_t count) {
  CountedString result{};
  for (uint16_t i = 0; i < count; ++i) result.text[i] = text.text[from + i];
  result.length = static_cast<uint8_t>(count);
  return result;
}

}  // namespace

CountedString UpperText(const CountedString& text) {
  CountedString result = text;
  for (uint16_t i = 0; i < result.length; ++i) result.text[i] = UpperAscii(result.text[i]);
  return result;
}

CountedString DirPart(const CountedString& text) { return Slice(text, 0, DirectoryLength(text)); }

CountedString NamePart(const CountedString& text) {
  const uint16_t start = DirectoryLength(text);
  return Slice(text, start, static_cast<uint16_t>(text.length - start));
}

CountedString WithBackslash(const CountedString& text) {
  CountedString result = text;
  // The length test comes first, so an empty text is never indexed at -1.
  if (result.length == 0 || result.text[result.length - 1] != '\\') result.Append('\\');
  return result;
}

CountedString CopyWithoutSpaces(const CountedString& text, int16_t limit) {
  CountedString result{};
  // The limit counts kept characters, not those read.
  for (uint16_t i = 0; i < text.length && result.length < limit; ++i) {
    if (text.text[i] != ' ') result.Append(text.text[i]);
  }
  return result;
}

CountedString NextComponent(const CountedString& text, uint16_t& position) {
  CountedString result{};
  uint16_t i = position;
  while (i >= 1 && i <= text.length && text.text[i - 1] != '\\') result.Append(text.text[i++ - 1]);
  // Skips the backslash: "C:\AB" from 1 gives "C:" and position 4, then "AB" and 7, past the end.
  position = static_cast<uint16_t>(i + 1);
  return result;
}

CountedString Joined(const CountedString& first, const CountedString& second) {
  CountedString result = first;
  result.Append(second);
  return result;
}

}  // namespace longname
