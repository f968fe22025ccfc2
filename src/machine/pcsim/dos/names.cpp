/*
 * Checks, cuts and compares DOS names as pure string work, with no state kept between calls.
 * CutComponent turns a path component into an upper-case short name, ToFcbName spreads such a name
 * over 11 fixed positions, and MatchesPattern compares two of these forms. ToFcbName checks no
 * characters and drops what overflows a field, so names need checking or cutting before it.
 */
#include "machine/pcsim/dos/names.h"

#include <cstring>

namespace pcsim::dos {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

bool IsShortNameChar(char c) {
  // Where char is signed, bytes of 80h and above are negative and would fall under the control
  // character test.
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x80) return true;
  if (byte <= 0x20) return false;  // control characters and the space
  return std::strchr("\"*+,./:;<=>?[\\]|", c) == nullptr && byte != 0x7F;
}

bool IsWildcard(char c) { return c == '*' || c == '?'; }

bool IsPlainPathChar(char c) {
  return IsShortNameChar(c) || IsWildcard(c) || c == '.' || c == '\\' || c == '/' || c == ' ';
}

bool IsLongNameChar(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x20) return false;
  for (char refused : {'\\', '/', ':', '*', '?', '"', '<', '>', '|'}) {
    if (c == refused) return false;
  }
  return true;
}

bool IsValidShortName(std::string_view host_name) {
  const size_t dot = host_name.find('.');
  const std::string_view name = host_name.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : host_name.substr(dot + 1);
  if (name.empty() || name.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;  // "NAME." is not stored
  for (char c : name)
    if (!IsShortNameChar(c)) return false;
  // A second dot ends up in the extension and is refused here, since the dot is no name character.
  for (char c : ext)
    if (!IsShortNameChar(c)) return false;
  return true;
}

ComponentCut CutComponent(std::string_view component, bool allow_wildcards, std::string& out) {
  const size_t dot = component.find('.');
  std::string_view name = component.substr(0, dot);
  std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : component.substr(dot + 1);
  if (name.empty()) return ComponentCut::Invalid;
  if (ext.find('.') != std::string_view::npos) return ComponentCut::SecondDot;
  // The cut comes before the character check, so a refused character past the eighth position does
  // no harm: "longfilename.text" gives "LONGFILE.TEX".
  if (name.size() > 8) name = name.substr(0, 8);
  if (ext.size() > 3) ext = ext.substr(0, 3);
  bool wildcard = false;
  for (std::string_view part : {name, ext}) {
    for (char c : part) {
      if (IsWildcard(c)) {
        wildcard = true;
      } else if (!IsShortNameChar(c)) {
        return ComponentCut::Invalid;
      }
    }
  }
  // Tested after the loop, so a refused character anywhere in the cut parts wins over a wildcard.
  // `out` is written only on Ok.
  if (wildcard && !allow_wildcards) return ComponentCut::Wildcard;
  out = UpperAscii(name);
  if (!ext.empty()) {
    out += '.';
    out += UpperAscii(ext);
  }
  return ComponentCut::Ok;
}

namespace {

// Fills one field of the FCB form; '*' turns the rest of the field into '?'.
void FillField(std::string_view part, char* field, size_t width) {
  size_t i = 0;
  for (char c : part) {
    if (i == width) break;
    if (c == '*') {
      while (i < width) field[i++] = '?';
      break;
    }
    field[i++] = UpperAscii(c);
  }
}

}  // namespace

FcbName ToFcbName(std::string_view short_name) {
  FcbName fcb;
  fcb.fill(' ');
  // Splitting at the dot would leave these two an empty name field.
  if (short_name == "." || short_name == "..") {
    std::memcpy(fcb.data(), short_name.data(), short_name.size());
    return fcb;
  }
  const size_t dot = short_name.find('.');
  FillField(short_name.substr(0, dot), fcb.data(), 8);
  // Without a dot the extension stays blank, so the pattern "*" matches only names that have no
  // extension.
  if (dot != std::string_view::npos) FillField(short_name.substr(dot + 1), fcb.data() + 8, 3);
  return fcb;
}

std::string FromFcbName(const FcbName& fcb) {
  std::string name(fcb.data(), 8);
  // For an all-blank field the search gives npos, and npos + 1 wraps to 0, which erases
  // everything.
  name.erase(name.find_last_not_of(' ') + 1);
  std::string ext(fcb.data() + 8, 3);
  ext.erase(ext.find_last_not_of(' ') + 1);
  if (!ext.empty()) name += "." + ext;
  return name;
}

bool MatchesPattern(const FcbName& pattern, const FcbName& name) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    // Case counts here; ToFcbName has already raised both sides.
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

}  // namespace pcsim::dos
