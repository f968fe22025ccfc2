// The run-time's own command-line parameters. The command tail lies at
// offset 80h of the program segment prefix: a length byte (0 to 127), then
// the characters. A parameter is a maximal run of characters above 32;
// runs of characters 0 to 32 (space, tab and the other control characters)
// separate parameters, and the double quote is an ordinary character.
// Parameter 0 is the program's path from the environment block.
#include "program/runtime/dos_call.h"
#include "program/runtime/file_io.h"
#include "program/runtime/operations.h"

namespace {

constexpr uint16_t kTailOffset = 0x80;
constexpr uint8_t kTailLimit = 127;
constexpr uint16_t kEnvironmentSegmentOffset = 0x2C;
constexpr uint8_t kProgramPathLimit = 254;

uint8_t TailLength() {
  const uint8_t length = machine::ReadFar8(PrefixSegment, kTailOffset);
  return length > kTailLimit ? kTailLimit : length;
}

// Character i of the tail, 1-based.
uint8_t TailChar(uint8_t i) {
  return machine::ReadFar8(PrefixSegment, static_cast<uint16_t>(kTailOffset + i));
}

bool IsSeparator(uint8_t c) { return c <= 32; }

// Finds parameter n (n >= 1): its first position and length; false when
// the tail has fewer parameters.
bool FindParameter(uint16_t n, uint8_t& start, uint8_t& length) {
  const uint8_t tail_length = TailLength();
  uint16_t found = 0;
  uint8_t i = 1;
  while (i <= tail_length) {
    while (i <= tail_length && IsSeparator(TailChar(i))) ++i;
    if (i > tail_length) break;
    const uint8_t first = i;
    while (i <= tail_length && !IsSeparator(TailChar(i))) ++i;
    if (++found == n) {
      start = first;
      length = static_cast<uint8_t>(i - first);
      return true;
    }
  }
  return false;
}

uint8_t DosMajorVersion() {
  ServiceRegisters regs{};
  regs.ax = 0x3000;
  CallDos(regs);
  return LowByte(regs.ax);
}

}  // namespace

// The environment strings end with an empty one; a 16-bit count follows,
// then the program's path, zero-terminated.
CountedString ProgramPath() {
  const uint16_t segment = machine::ReadFar16(PrefixSegment, kEnvironmentSegmentOffset);
  // An environment block is at most 32 KiB; the scan never leaves it.
  constexpr uint16_t kEnvironmentLimit = 0x8000;
  uint16_t offset = 0;
  while (offset < kEnvironmentLimit && machine::ReadFar8(segment, offset) != 0) {
    while (offset < kEnvironmentLimit && machine::ReadFar8(segment, offset) != 0) ++offset;
    ++offset;
  }
  offset = static_cast<uint16_t>(offset + 3);
  CountedString path{};
  while (path.length < kProgramPathLimit) {
    const uint8_t c = machine::ReadFar8(segment, static_cast<uint16_t>(offset + path.length));
    if (c == 0) break;
    path.Append(static_cast<char>(c));
  }
  return path;
}

namespace own {

uint16_t ArgCount() {
  uint16_t count = 0;
  uint8_t start = 0;
  uint8_t length = 0;
  while (FindParameter(static_cast<uint16_t>(count + 1), start, length)) ++count;
  return count;
}

// Parameter 0 is empty under DOS versions before 3, whose environment
// block carries no program path.
CountedString ArgString(uint16_t index) {
  if (index == 0) return DosMajorVersion() < 3 ? CountedString{} : ProgramPath();
  CountedString result{};
  uint8_t start = 0;
  uint8_t length = 0;
  if (!FindParameter(index, start, length)) return result;
  for (uint8_t i = 0; i < length; ++i) {
    result.Append(static_cast<char>(TailChar(static_cast<uint8_t>(start + i))));
  }
  return result;
}

}  // namespace own
