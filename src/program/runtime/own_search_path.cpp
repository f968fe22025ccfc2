// The run-time's own path search: the name by itself first (a relative
// name is tried in the current directory), then the name behind each
// directory of a list separated by semicolons. A candidate matches when
// the plain attribute service (4300h) finds it and it is neither a
// directory nor a volume label.
#include "program/runtime/dos_call.h"
#include "program/runtime/operations.h"
#include "program/runtime/path_walk.h"

using namespace runtime_detail;

namespace {

constexpr uint16_t kCandidateLimit = 255;
constexpr uint16_t kDirectoryOrVolume = 0x18;

char candidate[kCandidateLimit + 1];
char list_text[kCandidateLimit + 1];  // the directory list, zero-terminated

bool IsMatch() {
  ServiceRegisters regs{};
  regs.ax = 0x4300;
  SetDsDx(regs, machine::AddressOf(candidate, sizeof candidate));
  return DosService(regs).done() && (regs.cx & kDirectoryOrVolume) == 0;
}

}  // namespace

namespace own {

// The path found, or the empty string; ServiceError is 0 either way.
CountedString SearchPath(const CountedString& name, const CountedString& dir_list) {
  ServiceError = 0;
  CountedToZero(dir_list, list_text);
  const char* list = list_text;
  uint16_t length = 0;
  for (;;) {
    for (uint16_t i = 0; i < name.length && length < kCandidateLimit; ++i) {
      candidate[length++] = name.text[i];
    }
    candidate[length] = 0;
    if (IsMatch()) return ZeroToCounted(candidate, kCandidateLimit);
    if (*list == 0) return CountedString{};
    list = NextListEntry(list, candidate, kCandidateLimit, length);
  }
}

}  // namespace own
