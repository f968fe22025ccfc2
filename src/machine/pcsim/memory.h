// The simulated PC's memory: 1 MiB for what the program sees at fixed
// addresses (interrupt vectors, BIOS data area, PSP, environment, text video
// memory), and the table of the program's own buffers that it registered
// with machine::AddressOf. A service reaches program memory only through
// that table: a pointer outside every registered buffer is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "machine/machine.h"

namespace pcsim {

constexpr uint32_t kMemorySize = 0x100000;

// Fixed layout of the simulated PC.
constexpr uint16_t kPrefixSegment = 0x1000;       // the program's PSP
constexpr uint16_t kEnvironmentSegment = 0x0F00;  // its environment block
constexpr uint16_t kTextVideoSegment = 0xB800;
constexpr uint16_t kMonoVideoSegment = 0xB000;
constexpr uint16_t kGraphicsVideoSegment = 0xA000;
// Registered buffers get far addresses in this window of the address space
// (linear 20000h-9FFFFh); nothing fixed lives there.
constexpr uint32_t kBufferWindowStart = 0x20000;
constexpr uint32_t kBufferWindowEnd = 0xA0000;

constexpr uint32_t Linear(uint16_t segment, uint16_t offset) {
  return ((static_cast<uint32_t>(segment) << 4) + offset) & (kMemorySize - 1);
}

class Memory {
 public:
  Memory();

  // Fixed memory, by linear address (wraps at 1 MiB).
  uint8_t Byte(uint32_t linear) const;
  uint16_t Word(uint32_t linear) const;
  void SetByte(uint32_t linear, uint8_t value);
  void SetWord(uint32_t linear, uint16_t value);
  uint8_t* Raw() { return bytes_.data(); }

  // Registers `size` bytes of program memory at `host`; a buffer that lies
  // inside one registered before gets the address it has there. Each new
  // registration starts a segment of its own (offset 0). When the window is
  // used up the table starts afresh (older addresses are then refused or
  // name newer buffers, never host memory outside a registered buffer).
  FarPointer Register(void* host, uint16_t size);
  size_t registration_count() const { return by_linear_.size(); }

  // The host bytes behind seg:off .. seg:off+size-1, when that range lies
  // wholly inside one registered buffer or wholly in fixed memory outside
  // the buffer window; nullptr otherwise (the service then answers with an
  // error). size 0 is treated as 1.
  uint8_t* Resolve(uint16_t segment, uint16_t offset, uint32_t size);

  // Reads a zero-terminated string of at most max_length characters that
  // must lie inside one resolvable range; false when it does not. `out`
  // receives the characters without the terminating zero.
  bool ReadZeroString(uint16_t segment, uint16_t offset, uint32_t max_length,
                      std::vector<char>& out);

  // Far memory as the program reads and writes it (registered buffers are
  // translated; everything else is fixed memory).
  uint8_t ReadFar8(uint16_t segment, uint16_t offset);
  void WriteFar8(uint16_t segment, uint16_t offset, uint8_t value);

 private:
  struct Registration {
    uint8_t* host;
    uint32_t size;
    uint32_t linear;
  };
  const Registration* Find(uint32_t linear) const;
  // Host pointer and length of the resolvable region holding `linear`.
  uint8_t* RegionAt(uint32_t linear, uint32_t& available);

  std::vector<uint8_t> bytes_;
  std::map<uint32_t, Registration> by_linear_;
  std::map<const uint8_t*, uint32_t> by_host_;  // host start -> linear
  uint32_t next_linear_ = kBufferWindowStart;
};

}  // namespace pcsim
