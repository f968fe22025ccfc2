// The machine interface on a real PC in real mode, for g++ -m16.
//
// Far memory goes through FS, which the compiler never uses, so DS and ES
// stay as the code around it expects (DS = ES = SS, the tiny model).
// machine::Interrupt is in interrupt.S.
#include "machine/machine.h"

namespace machine {

uint8_t InPort8(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
  return value;
}

uint16_t InPort16(uint16_t port) {
  uint16_t value;
  asm volatile("inw %w1, %w0" : "=a"(value) : "Nd"(port));
  return value;
}

void OutPort8(uint16_t port, uint8_t value) {
  asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

void OutPort16(uint16_t port, uint16_t value) {
  asm volatile("outw %w0, %w1" : : "a"(value), "Nd"(port));
}

uint8_t ReadFar8(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
               : "=q"(value)
               : "r"(segment), "r"(static_cast<uint32_t>(offset))
               : "memory");
  return value;
}

uint16_t ReadFar16(uint16_t segment, uint16_t offset) {
  uint16_t value;
  asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0"
               : "=r"(value)
               : "r"(segment), "r"(static_cast<uint32_t>(offset))
               : "memory");
  return value;
}

void WriteFar8(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("movw %w0, %%fs\n\tmovb %1, %%fs:(%2)"
               :
               : "r"(segment), "q"(value), "r"(static_cast<uint32_t>(offset))
               : "memory");
}

void WriteFar16(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile("movw %w0, %%fs\n\tmovw %1, %%fs:(%2)"
               :
               : "r"(segment), "r"(value), "r"(static_cast<uint32_t>(offset))
               : "memory");
}

// 32-bit, so that a count of 32767 ends.
void SpendDelayLoop(int16_t count) {
  volatile int32_t i = 1;
  while (i <= count) i = i + 1;
}

void InterruptsOff() { asm volatile("cli" ::: "memory"); }
void InterruptsOn() { asm volatile("sti" ::: "memory"); }

// Tiny model: every buffer of the program lies in DS, at its own address.
FarPointer AddressOf(void* buffer, uint16_t /*size*/) {
  uint16_t data_segment;
  asm("movw %%ds, %0" : "=r"(data_segment));
  return FarPointer{static_cast<uint16_t>(reinterpret_cast<uint32_t>(buffer)), data_segment};
}

void ExitProgram(uint8_t code) {
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | code)) : "memory");
  __builtin_unreachable();
}

}  // namespace machine
