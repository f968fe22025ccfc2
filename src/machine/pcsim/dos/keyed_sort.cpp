#include "machine/pcsim/dos/keyed_sort.h"

#include <algorithm>
#include <array>
#include <vector>

namespace pcsim::dos {
namespace {

// Below this many pairs a comparison sort is as quick as the radix
// sort's histograms.
constexpr size_t kFewPairs = 256;

}  // namespace

void SortByKey(KeyedIndex* items, size_t count) {
  if (count < kFewPairs) {
    std::stable_sort(items, items + count,
                     [](const KeyedIndex& a, const KeyedIndex& b) { return a.first < b.first; });
    return;
  }
  // The bytes in which some keys differ: only those need a pass.
  uint64_t all_ones = ~uint64_t{0};
  uint64_t any_ones = 0;
  for (size_t i = 0; i < count; ++i) {
    all_ones &= items[i].first;
    any_ones |= items[i].first;
  }
  const uint64_t differing = all_ones ^ any_ones;
  std::vector<KeyedIndex> scratch;
  KeyedIndex* from = items;
  KeyedIndex* to = nullptr;
  for (size_t byte = 0; byte < 8; ++byte) {
    const unsigned shift = 8 * static_cast<unsigned>(byte);
    if (((differing >> shift) & 0xFF) == 0) continue;
    if (scratch.empty()) {
      scratch.resize(count);
      to = scratch.data();
    }
    std::array<size_t, 256> places{};
    for (size_t i = 0; i < count; ++i) ++places[(from[i].first >> shift) & 0xFF];
    size_t place = 0;
    for (size_t& slot : places) place += std::exchange(slot, place);
    for (size_t i = 0; i < count; ++i) to[places[(from[i].first >> shift) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != items) std::copy(from, from + count, items);
}

}  // namespace pcsim::dos
