/*
 * Fills the simulated machine's memory with what a DOS program expects to find at its start:
 * interrupt vectors and a few ROM bytes, the BIOS data area, the program segment prefix and the
 * environment. One entry point runs the four steps in turn, and none of them reads back what
 * another wrote. The command tail and the program path come from the settings; the rest is
 * constant.
 */
#include "machine/pcsim/layout.h"

#include <string_view>

#include "machine/pcsim/bios_data.h"

namespace pcsim {

namespace {

// Every vector points at an IRET in the BIOS ROM, as far as anything looks.
constexpr uint16_t kRomSegment = 0xF000;
constexpr uint16_t kIretOffset = 0xFF53;
constexpr uint16_t kTopOfMemorySegment = 0xA000;

constexpr std::string_view kEnvironmentVariables[] = {
    "COMSPEC=C:\\COMMAND.COM",
    "PATH=C:\\",
    "PROMPT=$P$G",
};

// Writes neither a length nor a terminator, and the caller's address does not move: callers add
// both themselves.
void WriteBytes(Memory& memory, uint32_t linear, std::string_view text) {
  for (char c : text) memory.SetByte(linear++, static_cast<uint8_t>(c));
}

void LayOutVectorsAndRom(Memory& memory) {
  // Four bytes a vector, offset before segment: vector 21h has its offset at 84h and its segment
  // at 86h.
  for (uint32_t vector = 0; vector < 256; ++vector) {
    memory.SetWord(vector * 4, kIretOffset);
    memory.SetWord(vector * 4 + 2, kRomSegment);
  }
  memory.SetByte(Linear(kRomSegment, kIretOffset), 0xCF);  // IRET
  WriteBytes(memory, Linear(kRomSegment, 0xFFF5), "01/01/92");
  memory.SetByte(Linear(kRomSegment, 0xFFFE), 0xFC);  // model byte: AT class
}

void LayOutBiosData(Memory& memory) {
  memory.SetWord(bda::At(0x0000), 0x03F8);  // COM1
  memory.SetWord(bda::At(0x0008), 0x0378);  // LPT1
  // Equipment: a floppy drive, 80x25 colour, one serial port.
  memory.SetWord(bda::At(bda::kEquipment), 0x0221);
  memory.SetWord(bda::At(bda::kMemoryKb), 640);
  memory.SetByte(bda::At(bda::kShiftFlags), 0);
  // Head equal to tail is an empty ring, so no key is waiting at the start.
  memory.SetWord(bda::At(bda::kKeyHead), bda::kKeyBufferFirst);
  memory.SetWord(bda::At(bda::kKeyTail), bda::kKeyBufferFirst);
  memory.SetWord(bda::At(bda::kKeyBufferStart), bda::kKeyBufferFirst);
  memory.SetWord(bda::At(bda::kKeyBufferStop), bda::kKeyBufferEnd);
}

void LayOutPrefix(Memory& memory, const MachineSettings& settings) {
  const uint32_t psp = Linear(kPrefixSegment, 0);
  memory.SetByte(psp + 0x00, 0xCD);  // INT 20h
  memory.SetByte(psp + 0x01, 0x20);
  memory.SetWord(psp + 0x02, kTopOfMemorySegment);
  memory.SetWord(psp + 0x16, kPrefixSegment);  // parent: itself, as for a shell
  // The handle table: handles 0 to 4 are open, and FFh marks the other 15 as free.
  for (uint32_t i = 0; i < 20; ++i)
    memory.SetByte(psp + 0x18 + i, i < 5 ? static_cast<uint8_t>(i) : 0xFF);
  memory.SetWord(psp + 0x2C, kEnvironmentSegment);
  memory.SetWord(psp + 0x32, 20);  // handle table size
  // Far pointer to the handle table above, offset first.
  memory.SetWord(psp + 0x34, 0x0018);
  memory.SetWord(psp + 0x36, kPrefixSegment);
  memory.SetByte(psp + 0x50, 0xCD);  // INT 21h; RETF
  memory.SetByte(psp + 0x51, 0x21);
  memory.SetByte(psp + 0x52, 0xCB);
  // Two unopened FCBs: drive 0 is the default drive, and 11 spaces are a blank 8+3 name.
  for (uint32_t fcb : {0x5Cu, 0x6Cu}) {
    memory.SetByte(psp + fcb, 0);
    for (uint32_t i = 1; i < 12; ++i) memory.SetByte(psp + fcb + i, ' ');
  }
  std::string_view tail = settings.command_tail;
  // Cut before the count is written, so that count, text and carriage return agree. The count
  // leaves out the return: a tail of 3 characters puts 3 at 80h, text at 81h-83h and 0Dh at 84h.
  if (tail.size() > kMaxCommandTail) tail = tail.substr(0, kMaxCommandTail);
  memory.SetByte(psp + 0x80, static_cast<uint8_t>(tail.size()));
  WriteBytes(memory, psp + 0x81, tail);
  memory.SetByte(psp + 0x81 + static_cast<uint32_t>(tail.size()), 0x0D);
}

// DOS 3 and later: NAME=VALUE strings, an empty string, a word count of 1
// and the program's full path.
void LayOutEnvironment(Memory& memory, const MachineSettings& settings) {
  uint32_t at = Linear(kEnvironmentSegment, 0);
  for (std::string_view variable : kEnvironmentVariables) {
    WriteBytes(memory, at, variable);
    at += static_cast<uint32_t>(variable.size());
    memory.SetByte(at++, 0);
  }
  // Directly behind the last variable's zero, this one is the empty string that ends the list.
  memory.SetByte(at++, 0);
  memory.SetWord(at, 1);
  at += 2;
  std::string_view path = settings.program_path;
  if (path.size() > 127) path = path.substr(0, 127);
  WriteBytes(memory, at, path);
  memory.SetByte(at + static_cast<uint32_t>(path.size()), 0);
}

}  // namespace

void LayOutFixedMemory(Memory& memory, const MachineSettings& settings) {
  LayOutVectorsAndRom(memory);
  LayOutBiosData(memory);
  LayOutPrefix(memory, settings);
  LayOutEnvironment(memory, settings);
}

}  // namespace pcsim
