// DOS name rules: the characters an 8.3 name and a long name may hold, the cut of a longer
// component to 8 and 3 characters as a plain DOS makes it, the 11-byte
// space-padded form ("FCB form") that directory searches compare, and the
// wildcard match of a search pattern against a short name.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace pcsim::dos {

// 'a'-'z' raised; everything else (also bytes of 80h and above) unchanged.
char UpperAscii(char c);
std::string UpperAscii(std::string_view text);

// A character that may stand in an 8.3 name (letters, digits, bytes of 80h
// and above and ! # $ % & ' ( ) - @ ^ _ ` { } ~), compared after raising.
bool IsShortNameChar(char c);
bool IsWildcard(char c);
// A character a plain DOS path may hold before its components are cut:
// the name characters, the wildcards, the dot, both separators and the
// space (which the path parser skips). The rest (" [ ] : | < > + = ; , and
// the control characters) make DOS refuse the whole path.
bool IsPlainPathChar(char c);

// A character that may stand in a long name: anything but the control
// characters (below 20h) and \ / : * ? " < > |.
bool IsLongNameChar(char c);

// Whether a host name is a valid 8.3 name, compared case-insensitively:
// 1 to 8 name characters, optionally a dot and 1 to 3 extension characters.
bool IsValidShortName(std::string_view host_name);

enum class ComponentCut : unsigned char {
  Ok,         // `out` holds the upper-case short name
  Invalid,    // a character DOS refuses in a name (or an empty name part)
  SecondDot,  // a second dot: names no entry
  Wildcard,   // holds * or ? (only a search pattern may)
};

// One path component cut as a plain DOS cuts it: the name up to the first
// dot to 8 characters, the extension after it to 3, upper-cased. Components
// of dots alone are not components (the path parser resolves them).
ComponentCut CutComponent(std::string_view component, bool allow_wildcards, std::string& out);

using FcbName = std::array<char, 11>;

// "README.TXT" -> "README  TXT"; a pattern's '*' fills its field with '?'.
FcbName ToFcbName(std::string_view short_name);
// "README  TXT" -> "README.TXT".
std::string FromFcbName(const FcbName& fcb);

// Position by position: '?' matches any character (the padding too).
bool MatchesPattern(const FcbName& pattern, const FcbName& name);

}  // namespace pcsim::dos
