#include "frontend/web/page_file.h"

#include <algorithm>

#include "machine/pcsim/dos/kernel_state.h"
#include "machine/pcsim/dos/names.h"

namespace web {

std::string StoredFileName(const std::string& browser_name) {
  std::string name;
  for (const char c : browser_name) {
    name += pcsim::dos::IsLongNameChar(c) ? c : '_';
  }
  // Trailing dots and spaces are not part of a long name.
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  if (name.empty()) name = "FILE.TXT";
  if (name.size() > kMaxDosNameLength) {
    const size_t dot = name.rfind('.');
    const std::string extension =
        dot != std::string::npos && name.size() - dot <= 8 ? name.substr(dot) : "";
    name = name.substr(0, kMaxDosNameLength - extension.size()) + extension;
    // A cut that ends in a UTF-8 sequence would leave half a character.
    size_t stem_end = name.size() - extension.size();
    while (stem_end > 0 && (static_cast<unsigned char>(name[stem_end - 1]) & 0xC0) == 0x80) {
      --stem_end;
    }
    if (stem_end > 0 && static_cast<unsigned char>(name[stem_end - 1]) >= 0xC0) --stem_end;
    name = name.substr(0, stem_end) + extension;
  }
  // DOS reads CON.TXT, NUL, LPT1.LOG and the like as its devices, whatever
  // the case and extension: such a name gets a '_', so the file is typed.
  const size_t stem = std::min(name.find('.'), name.size());
  if (pcsim::dos::IsDeviceName(pcsim::dos::UpperAscii(name))) name.insert(stem, "_");
  return name;
}

std::string CommandTail(const std::string& stored_name, const std::string& speed_word) {
  // Without a file the program shows its help pages, whatever the speed.
  if (stored_name.empty()) return "";
  std::string tail =
      stored_name.find(' ') != std::string::npos ? "\"" + stored_name + "\"" : stored_name;
  if (!speed_word.empty()) tail += " " + speed_word;
  return tail;
}

}  // namespace web
