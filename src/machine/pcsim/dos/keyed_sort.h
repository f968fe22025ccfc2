// Sorting (key, index) pairs by key, for the directory tables: a radix
// sort a byte of the key at a time, which for a directory of 100,000
// names takes a fraction of the comparisons' time, and passes over a byte
// that every key has alike (the first bytes of names that begin alike).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace pcsim::dos {

using KeyedIndex = std::pair<uint64_t, uint32_t>;

// Sorts `count` pairs from `items` by key; pairs of one key keep their
// order, so pairs in index order come out as std::sort orders them.
void SortByKey(KeyedIndex* items, size_t count);

}  // namespace pcsim::dos
