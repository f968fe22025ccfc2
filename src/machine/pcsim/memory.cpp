/*
 * Backs the simulated address space with one flat byte array and a table of the program's own
 * buffers. An address in the buffer window is looked up in the table and the access lands in the
 * host buffer itself; other addresses index the array. Register fills two maps that must change
 * together, one ordered by host address to recognise known buffers, one by linear address for
 * translation. The table keeps raw host pointers, so a buffer must outlive the use of its far
 * address.
 */
#include "machine/pcsim/memory.h"

#include <cstring>

namespace pcsim {

namespace {

constexpr bool InWindow(uint32_t linear) {
  return linear >= kBufferWindowStart && linear < kBufferWindowEnd;
}

}  // namespace

Memory::Memory() : bytes_(kMemorySize, 0) {}

uint8_t Memory::Byte(uint32_t linear) const { return bytes_[linear & (kMemorySize - 1)]; }

// Each byte wraps by itself: a word at FFFFFh takes its high byte from address 0.
uint16_t Memory::Word(uint32_t linear) const {
  return static_cast<uint16_t>(Byte(linear) | (Byte(linear + 1) << 8));
}

void Memory::SetByte(uint32_t linear, uint8_t value) { bytes_[linear & (kMemorySize - 1)] = value; }

void Memory::SetWord(uint32_t linear, uint16_t value) {
  SetByte(linear, LowByte(value));
  SetByte(linear + 1, HighByte(value));
}

FarPointer Memory::Register(void* host, uint16_t size) {
  auto* start = static_cast<uint8_t*>(host);
  if (start == nullptr) return FarPointer{0, 0};
  // Inside a buffer registered before: the same address as there.
  auto it = by_host_.upper_bound(start);
  if (it != by_host_.begin()) {
    // The nearest start at or below the new one, so the subtraction cannot go negative. With 100
    // bytes registered at 20000h, 10 bytes starting 35 in get 2000h:0023h.
    --it;
    const Registration& r = by_linear_.at(it->second);
    const size_t into = static_cast<size_t>(start - r.host);
    if (into + size <= r.size) {
      const uint32_t linear = r.linear + static_cast<uint32_t>(into);
      return FarPointer{static_cast<uint16_t>(linear - (r.linear & ~0xFu)),
                        static_cast<uint16_t>(r.linear >> 4)};
    }
  }
  // A buffer that runs on past its earlier registration, or a new one.
  if (next_linear_ + size > kBufferWindowEnd) {
    by_linear_.clear();
    by_host_.clear();
    next_linear_ = kBufferWindowStart;
  }
  const uint32_t linear = next_linear_;
  // Rounds up to a paragraph so that the segment alone names the start: 20 bytes at 20000h put the
  // next buffer at 20020h.
  next_linear_ = (linear + size + 15u) & ~15u;
  if (next_linear_ == linear) next_linear_ += 16;  // size 0 still takes a slot
  by_linear_[linear] = Registration{start, size, linear};
  by_host_[start] = linear;
  return FarPointer{0, static_cast<uint16_t>(linear >> 4)};
}

// Steps back to the last registration starting at or below the address, then checks its length, so
// the padding between buffers belongs to none.
const Memory::Registration* Memory::Find(uint32_t linear) const {
  auto it = by_linear_.upper_bound(linear);
  if (it == by_linear_.begin()) return nullptr;
  --it;
  const Registration& r = it->second;
  return linear - r.linear < r.size ? &r : nullptr;
}

uint8_t* Memory::RegionAt(uint32_t linear, uint32_t& available) {
  if (InWindow(linear)) {
    const Registration* r = Find(linear);
    if (r == nullptr) return nullptr;
    available = r->size - (linear - r->linear);
    return r->host + (linear - r->linear);
  }
  // Fixed memory below the window ends where the window starts: from 10080h, FF80h bytes are
  // available.
  available = (linear < kBufferWindowStart ? kBufferWindowStart : kMemorySize) - linear;
  return bytes_.data() + linear;
}

uint8_t* Memory::Resolve(uint16_t segment, uint16_t offset, uint32_t size) {
  if (size == 0) size = 1;
  uint32_t available = 0;
  uint8_t* host = RegionAt(Linear(segment, offset), available);
  return host != nullptr && size <= available ? host : nullptr;
}

bool Memory::ReadZeroString(uint16_t segment, uint16_t offset, uint32_t max_length,
                            std::vector<char>& out) {
  out.clear();
  uint32_t available = 0;
  const uint8_t* host = RegionAt(Linear(segment, offset), available);
  if (host == nullptr) return false;
  // One byte beyond max_length leaves room for the terminator: with a maximum of 3, "ABC" passes
  // and "ABCD" fails. The region's end also bounds the search.
  const uint32_t limit = available < max_length + 1 ? available : max_length + 1;
  const void* end = std::memchr(host, 0, limit);
  if (end == nullptr) return false;
  out.assign(host, static_cast<const uint8_t*>(end));
  return true;
}

uint8_t Memory::ReadFar8(uint16_t segment, uint16_t offset) {
  const uint32_t linear = Linear(segment, offset);
  if (InWindow(linear)) {
    if (const Registration* r = Find(linear)) return r->host[linear - r->linear];
  }
  // Unlike Resolve, an unregistered window address is not refused here but reads the array.
  return bytes_[linear];
}

void Memory::WriteFar8(uint16_t segment, uint16_t offset, uint8_t value) {
  const uint32_t linear = Linear(segment, offset);
  if (InWindow(linear)) {
    if (const Registration* r = Find(linear)) {
      r->host[linear - r->linear] = value;
      return;
    }
  }
  bytes_[linear] = value;
}

}  // namespace pcsim
