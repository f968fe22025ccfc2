// The first directory entry that matches a pattern, by DOS function 4Eh
// into the run-time's own disk transfer area. The program's default area
// is the command tail in the program segment prefix, which a search would
// overwrite; the run-time's area is set before every search and stays set.
#include "program/runtime/dos_call.h"
#include "program/runtime/file_io.h"

using namespace runtime_detail;

namespace {

constexpr uint16_t kPatternLimit = 79;
constexpr uint16_t kFoundNameOffset = 0x1E;  // in the transfer area, 13 bytes

char pattern_text[kPatternLimit + 1];
char transfer_area[43 + 1];  // one byte more, so the name always ends

}  // namespace

CountedString FindFirstMatch(const CountedString& pattern, uint16_t attribute_mask) {
  CountedToZero(pattern, pattern_text, kPatternLimit);
  ServiceRegisters regs{};
  regs.ax = 0x1A00;  // set the disk transfer area
  SetDsDx(regs, machine::AddressOf(transfer_area, sizeof transfer_area));
  DosService(regs);

  regs = ServiceRegisters{};
  regs.ax = 0x4E00;
  regs.cx = attribute_mask;
  SetDsDx(regs, machine::AddressOf(pattern_text, sizeof pattern_text));
  if (!DosService(regs).done()) {
    ServiceError = regs.ax;
    return CountedString{};
  }
  ServiceError = 0;
  transfer_area[sizeof transfer_area - 1] = 0;
  return ZeroToCounted(transfer_area + kFoundNameOffset, 12);
}
