#include "machine/pcsim/dos/dos_text_count.h"

#include <string.h>

#include <cstring>

namespace pcsim::dos {
namespace {

constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kTabColumns = 8;

// 16 bytes at a time: the compiler's vector extension, which is SSE2 on
// x86-64 and NEON on ARM, with a plain form elsewhere.
using Bytes16 = uint8_t __attribute__((vector_size(16)));

Bytes16 Load16(const uint8_t* at) {
  Bytes16 v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// The LFs in bytes [1, count) whose byte before is not a CR.
size_t BareLineFeedsAfterTheFirst(const uint8_t* bytes, size_t count) {
  size_t bare = 0;
  size_t i = 1;
  // Each lane of `lanes` counts to at most 255 before it is added up.
  constexpr size_t kRound = 255 * 16;
  while (i + 16 <= count) {
    const size_t round_end = i + kRound < count ? i + kRound : count;
    Bytes16 lanes = {};
    for (; i + 16 <= round_end; i += 16) {
      const Bytes16 here = Load16(bytes + i);
      const Bytes16 before = Load16(bytes + i - 1);
      // A compare gives all ones where it holds.
      lanes -= reinterpret_cast<Bytes16>((here == kLineFeed) & (before != kCarriageReturn));
    }
    for (int lane = 0; lane < 16; ++lane) bare += lanes[lane];
  }
  for (; i < count; ++i) bare += bytes[i] == kLineFeed && bytes[i - 1] != kCarriageReturn;
  return bare;
}

// The column after `length` bytes with no tab among them, from `column`.
uint8_t ColumnAfter(const uint8_t* bytes, size_t length, uint8_t column) {
  if (length == 0) return column;
  const void* lf = memrchr(bytes, kLineFeed, length);
  const void* cr = memrchr(bytes, kCarriageReturn, length);
  const uint8_t* line_end = static_cast<const uint8_t*>(lf > cr ? lf : cr);
  if (line_end == nullptr) return static_cast<uint8_t>((column + length) % kTabColumns);
  return static_cast<uint8_t>((bytes + length - 1 - line_end) % kTabColumns);
}

}  // namespace

size_t AsciiPrefix(const uint8_t* bytes, size_t count) {
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    const Bytes16 any = Load16(bytes + i) | Load16(bytes + i + 16) | Load16(bytes + i + 32) |
                        Load16(bytes + i + 48);
    uint64_t halves[2];
    std::memcpy(halves, &any, sizeof halves);
    if (((halves[0] | halves[1]) & kHighBits) != 0) break;
  }
  while (i < count && bytes[i] < 0x80) ++i;
  return i;
}

void CountDosText(const uint8_t* bytes, size_t count, TextView::Checkpoint& at) {
  if (count == 0) return;
  uint64_t view = count + BareLineFeedsAfterTheFirst(bytes, count);
  if (bytes[0] == kLineFeed && !at.after_cr) ++view;

  // A tab is one byte that becomes spaces up to the next multiple of 8.
  uint8_t column = at.column;
  size_t from = 0;
  while (const void* found = std::memchr(bytes + from, kTab, count - from)) {
    const size_t tab = static_cast<size_t>(static_cast<const uint8_t*>(found) - bytes);
    column = ColumnAfter(bytes + from, tab - from, column);
    view += kTabColumns - 1 - column;
    column = 0;
    from = tab + 1;
  }
  column = ColumnAfter(bytes + from, count - from, column);

  at.source += count;
  at.view += view;
  at.column = column;
  at.after_cr = bytes[count - 1] == kCarriageReturn;
}

}  // namespace pcsim::dos
