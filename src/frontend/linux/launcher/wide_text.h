// Text in UTF-16 or UTF-32 holds NUL bytes, so it is refused as a binary
// file unless --encoding names it; the refusal then says which name reads
// it.
#pragma once

#include <string>
#include <vector>

namespace host {

// The --encoding that reads `head`, the first bytes of a file, when they
// look like UTF-16 or UTF-32 text: "utf-16" or "utf-32" after a byte order
// mark, "utf-16le" or "utf-16be" for text of 8-bit characters with every
// other byte NUL; "" otherwise.
std::string WideTextEncoding(const std::vector<char>& head);

}  // namespace host
