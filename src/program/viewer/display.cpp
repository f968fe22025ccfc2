#include "program/viewer/display.h"

#include "machine/bios_data_area.h"
#include "machine/machine.h"
#include "program/runtime/records.h"

namespace {

constexpr uint16_t kThirtyRowPageSize = 0x2000;
constexpr uint8_t kThirtyRowsMinusOne = 29;

// The CRT controller words for 480 lines, low byte the register index,
// high byte its value, written as one 16-bit out each. Register 11h first
// with bit 7 clear to lift the write protection of registers 0-7, and
// again with bit 7 set to restore it. With the overflow bits: display end
// 1DFh, retrace start 1EAh, blanking start 1E7h, vertical total 20Dh.
constexpr uint16_t ThirtyRowTimings[8] = {
    0x0C11,  // vertical retrace end, protection off
    0x0D06,  // vertical total
    0x3E07,  // overflow
    0xEA10,  // vertical retrace start
    0x8C11,  // vertical retrace end, protection on
    0xDF12,  // vertical display end
    0xE715,  // start vertical blanking
    0x0616,  // end vertical blanking
};

// The VGA's miscellaneous output register, read at 3CCh, written at 3C2h.
// Bits 7-6 are the sync polarities (both set for 480 lines), bits 3-2 the
// dot clock (01: 28 MHz, that of the 80x25 mode); 0, 1, 4, 5 stay.
constexpr uint16_t kMiscOutputRead = 0x3CC;
constexpr uint16_t kMiscOutputWrite = 0x3C2;
constexpr uint8_t kMiscKeptBits = 0x33;
constexpr uint8_t kMiscThirtyRowBits = 0xC4;

// INT 10h AH=12h BL=20h: the alternate print-screen routine, which prints
// as many rows as the BIOS data area gives.
constexpr uint8_t kSelectAlternatePrintScreen = 0x20;

struct CursorShape {
  char letter;
  uint8_t start_line;  // CH; bit 5 hides the cursor
  uint8_t end_line;    // CL
};
constexpr CursorShape kCursorShapes[] = {
    {kCursorHidden, 0x20, 0x20},
    {kCursorBlock, 0, 7},
    {kCursorUnderline, 6, 7},
};

}  // namespace

bool DetectVga() {
  ServiceRegisters regs{};
  regs.ax = 0x1A00;
  machine::Interrupt(0x10, regs);
  uint8_t display_code = LowByte(regs.bx);
  return LowByte(regs.ax) == 0x1A && display_code >= 0x07 && display_code != 0xFF;
}

void SetThirtyRows() {
  machine::WriteFar16(bda::kSegment, bda::kPageSize, kThirtyRowPageSize);
  machine::WriteFar8(bda::kSegment, bda::kRowsMinusOne, kThirtyRowsMinusOne);
  uint16_t crtc_port = machine::ReadFar16(bda::kSegment, bda::kCrtcBase);

  // An interrupt between the timing writes would run with a half-set
  // screen and registers 0-7 unprotected.
  machine::InterruptsOff();
  for (uint16_t word : ThirtyRowTimings) machine::OutPort16(crtc_port, word);
  uint8_t misc = machine::InPort8(kMiscOutputRead);
  misc = static_cast<uint8_t>((misc & kMiscKeptBits) | kMiscThirtyRowBits);
  machine::OutPort8(kMiscOutputWrite, misc);
  machine::InterruptsOn();

  ServiceRegisters regs{};
  SetHighByte(regs.ax, 0x12);
  SetLowByte(regs.bx, kSelectAlternatePrintScreen);
  machine::Interrupt(0x10, regs);
}

void SetCursorShape(char letter) {
  for (const CursorShape& shape : kCursorShapes) {
    if (shape.letter != letter) continue;
    ServiceRegisters regs{};
    SetHighByte(regs.ax, 0x01);
    regs.cx = MakeWord(shape.start_line, shape.end_line);
    CallInterrupt(0x10, regs);
    return;
  }
}
