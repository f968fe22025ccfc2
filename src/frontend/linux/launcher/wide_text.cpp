#include "frontend/linux/launcher/wide_text.h"

#include <cstdint>

namespace host {

std::string WideTextEncoding(const std::vector<char>& head) {
  const auto byte = [&](size_t i) {
    return i < head.size() ? static_cast<uint8_t>(head[i]) : uint16_t{0x100};
  };
  // UTF-32's marks first: FF FE 00 00 begins with UTF-16's little-endian one.
  if ((byte(0) == 0xFF && byte(1) == 0xFE && byte(2) == 0 && byte(3) == 0) ||
      (byte(0) == 0 && byte(1) == 0 && byte(2) == 0xFE && byte(3) == 0xFF)) {
    return "utf-32";
  }
  if ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF)) {
    return "utf-16";
  }
  // Without a mark: Latin text in UTF-16 has a NUL in every other byte and
  // none between them.
  if (head.size() < 4) return "";
  size_t even_nul = 0;
  size_t odd_nul = 0;
  for (size_t i = 0; i + 1 < head.size(); i += 2) {
    even_nul += head[i] == '\0';
    odd_nul += head[i + 1] == '\0';
  }
  const size_t pairs = head.size() / 2;
  if (odd_nul == pairs && even_nul == 0) return "utf-16le";
  if (even_nul == pairs && odd_nul == 0) return "utf-16be";
  return "";
}

}  // namespace host
