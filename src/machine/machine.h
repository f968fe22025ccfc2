// The machine interface: everything of the PC that the program can see.
//
// The program (run-time, viewer, long-name layer) talks to the machine only
// through these calls, the same narrow set a real-mode DOS program uses:
// software interrupts with a ten-word register block, I/O ports, far memory,
// interrupts off and on, the far address of one of its own buffers, and exit.
// On DOS they are inline assembly; on Linux the simulated PC answers them.
//
// Only fixed-width types: under g++ -m16 `int` and pointers are 32-bit, on
// Linux pointers are 64-bit.
#pragma once

#include <cstdint>

// The register block of a software interrupt. The call loads AX to ES from
// the block, runs the interrupt and writes all ten words back, Flags
// included (carry in bit 0, zero in bit 6).
struct ServiceRegisters {
  uint16_t ax;
  uint16_t bx;
  uint16_t cx;
  uint16_t dx;
  uint16_t bp;
  uint16_t si;
  uint16_t di;
  uint16_t ds;
  uint16_t es;
  uint16_t flags;
};
static_assert(sizeof(ServiceRegisters) == 20, "ten words, no padding");

constexpr uint16_t kCarryFlag = 0x0001;
constexpr uint16_t kZeroFlag = 0x0040;

constexpr uint8_t HighByte(uint16_t word) { return static_cast<uint8_t>(word >> 8); }
constexpr uint8_t LowByte(uint16_t word) { return static_cast<uint8_t>(word & 0xFF); }
constexpr uint16_t MakeWord(uint8_t high, uint8_t low) {
  return static_cast<uint16_t>((high << 8) | low);
}
inline void SetHighByte(uint16_t& word, uint8_t value) { word = MakeWord(value, LowByte(word)); }
inline void SetLowByte(uint16_t& word, uint8_t value) { word = MakeWord(HighByte(word), value); }

// A real-mode address, laid out as a far pointer is in memory: offset word,
// then segment word.
struct FarPointer {
  uint16_t offset;
  uint16_t segment;
};
static_assert(sizeof(FarPointer) == 4, "a far pointer is two words");

namespace machine {

// Software interrupt `number` with the register block.
void Interrupt(uint8_t number, ServiceRegisters& regs);

uint8_t InPort8(uint16_t port);
uint16_t InPort16(uint16_t port);
void OutPort8(uint16_t port, uint8_t value);
void OutPort16(uint16_t port, uint16_t value);

uint8_t ReadFar8(uint16_t segment, uint16_t offset);
uint16_t ReadFar16(uint16_t segment, uint16_t offset);
void WriteFar8(uint16_t segment, uint16_t offset, uint8_t value);
void WriteFar16(uint16_t segment, uint16_t offset, uint16_t value);

void InterruptsOff();
void InterruptsOn();

// An empty counting loop from 1 to `count` (no iteration when count < 1),
// the program's delay element: its length is the processor's speed. On
// DOS the loop runs as written, its counter volatile so that no compiler
// shortens it; the simulated PC lets the time that the loop takes on its
// reference machine pass instead of spinning through it.
void SpendDelayLoop(int16_t count);

// The far address under which a service sees `size` bytes of the program's
// own memory at `buffer` (to hand over in DS:DX and the like). On DOS this
// is DS:offset of the buffer; the simulated PC registers the buffer so that
// a service can reach it and nothing outside it.
FarPointer AddressOf(void* buffer, uint16_t size);

// Ends the program with an exit code (INT 21h AH=4Ch on DOS).
[[noreturn]] void ExitProgram(uint8_t code);

}  // namespace machine
