// The radix sort of (key, index) pairs orders them as std::sort does,
// for few pairs and many, with keys that share their high bytes, keys
// that differ only in one byte, and keys that repeat.
#include "machine/pcsim/dos/keyed_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace pcsim::dos {
namespace {

TEST(KeyedSort, OrdersPairsAsStdSortDoes) {
  struct Keys {
    const char* what;
    uint64_t (*key)(uint64_t random);
  };
  const Keys kinds[] = {
      {"random", [](uint64_t r) { return r; }},
      {"alike but the last byte",
       [](uint64_t r) -> uint64_t { return 0x4C6F6E672066696Cull ^ (r & 0xFF); }},
      {"alike but one middle byte",
       [](uint64_t r) -> uint64_t { return 0x1111111111111111ull ^ (r & 0xFF0000); }},
      {"few values, repeated", [](uint64_t r) { return (r % 7) << 40; }},
      {"all one key", [](uint64_t) { return uint64_t{42}; }},
  };
  for (const Keys& kind : kinds) {
    for (const size_t count : {size_t{0}, size_t{1}, size_t{255}, size_t{256}, size_t{5000}}) {
      SCOPED_TRACE(std::string(kind.what) + ", " + std::to_string(count) + " pairs");
      std::vector<KeyedIndex> pairs(count);
      uint64_t state = 88172645463325252ull;
      for (size_t i = 0; i < count; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        pairs[i] = {kind.key(state), static_cast<uint32_t>(i)};
      }
      std::vector<KeyedIndex> expected = pairs;
      std::sort(expected.begin(), expected.end());
      SortByKey(pairs.data(), pairs.size());
      EXPECT_EQ(pairs, expected);
    }
  }
}

}  // namespace
}  // namespace pcsim::dos
