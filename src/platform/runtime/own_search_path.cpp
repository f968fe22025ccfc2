// The run-time's own path search: the name by itself first (a relative
// name is tried in the current directory), then the name behind each
// directory of a list separated by semicolons. A candidate matches when
// the plain attribute service (4300h) finds it and it is neither a
// directory nor a volume label.
#include "platform/runtime/dos_call.h"
#include "platform/runtime/operations.h"

using namespace runtime_detail;

namespace {

constexpr uint16_t kCandidateLimit = 255;
constexpr uint16_t kDirectoryOrVolume = 0x18;

char candidate[kCandidateLimit + 1];

bool IsMatch() {
  ServiceRegisters regs{};
  regs.ax = 0x4300;
  SetDsDx(regs, machine::AddressOf(candidate, sizeof candidate));
  return Dos(regs) && (regs.cx & kDirectoryOrVolume) == 0;
}

// Appends as much of `text` from `from` as fits, up to a semicolon when
// `stop_at_semicolon`; returns the position after what was read.
uint16_t AppendUpTo(uint16_t& length, const CountedString& text, uint16_t from,
                    bool stop_at_semicolon) {
  uint16_t i = from;
  while (i < text.length && !(stop_at_semicolon && text.text[i] == ';')) {
    if (length < kCandidateLimit) candidate[length++] = text.text[i];
    ++i;
  }
  return i;
}

}  // namespace

namespace own {

// The path found, or the empty string; ServiceError is 0 either way.
CountedString SearchPath(const CountedString& name, const CountedString& dir_list) {
  ServiceError = 0;
  uint16_t length = 0;
  uint16_t list_position = 0;
  for (;;) {
    AppendUpTo(length, name, 0, false);
    candidate[length] = 0;
    if (IsMatch()) return ZeroToCounted(candidate, kCandidateLimit);
    if (list_position >= dir_list.length) return CountedString{};
    // The next entry; an empty one is the root of the current drive.
    length = 0;
    list_position = AppendUpTo(length, dir_list, list_position, true);
    if (list_position < dir_list.length) ++list_position;  // past the semicolon
    const char last = length == 0 ? 0 : candidate[length - 1];
    if (length < kCandidateLimit && last != ':' && last != '\\') candidate[length++] = '\\';
  }
}

}  // namespace own
