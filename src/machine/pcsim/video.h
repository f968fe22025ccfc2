// The display: INT 10h (the BIOS video services), text video memory at
// B800:0000 (B000:0000 in mode 7), the VGA CRT controller (index/data at
// 3D4h/3D5h, or 3B4h/3B5h when the miscellaneous output register selects
// monochrome addressing) and miscellaneous output register (write 3C2h,
// read 3CCh), from which the number of text rows shown follows.
//
// The BIOS keeps its state where a real one does, in the BIOS data area:
// mode, columns, page size, cursor positions and shape, rows minus 1. What
// the screen shows (CharAt, cursor_*) is read from there and from the CRT
// controller (the cursor's lines from the CRT controller alone), so a program that writes them
// directly is shown as on a PC.
#pragma once

#include <array>
#include <cstdint>

struct ServiceRegisters;

#include "machine/pcsim/settings.h"

namespace pcsim {

class Machine;

// The video modes the simulated adapter offers: the text modes 0 to 3 and
// 7, and the graphics modes 4 to 6 and 0Dh to 13h (0Dh to 10h on an EGA).
bool IsVideoMode(uint8_t mode, Adapter adapter);

// The cursor's start and end lines as a VGA BIOS programs the CRT
// controller for INT 10h AH=01h in a cell of `char_height` lines, with its
// cursor emulation on (`emulate`) or off.
void EmulateCgaCursor(uint8_t char_height, bool emulate, uint8_t& start, uint8_t& end);

// The most text rows the screen shows (the 50 of a VGA's 8-line font); a
// CRT controller timing for more is cut to them. Every picture of the
// screen holds this many rows.
constexpr uint8_t kMaxRowsShown = 50;

class Video {
 public:
  explicit Video(Machine& machine);

  // The start mode of the settings (mode 3, as a VGA BIOS leaves it at
  // power-on, unless another is asked for), set as INT 10h AH=00h sets it.
  void Reset();

  void Int10(ServiceRegisters& regs);
  // Ports 3B4h/3B5h/3D4h/3D5h/3C2h/3CCh/3BAh/3DAh; false when the port is
  // not ours. The CRT controller pair that the miscellaneous output
  // register does not select takes writes without effect and is not read.
  bool PortWrite8(uint16_t port, uint8_t value);
  bool PortRead8(uint16_t port, uint8_t& value);

  // BIOS teletype output of one character (INT 10h AH=0Eh) on the active
  // page: 7 sounds the bell, 8/10/13 move the cursor, scrolling at the
  // bottom row (0040:0084), other characters keep the cell's attribute.
  void Teletype(uint8_t character);

  // What the screen shows.
  uint8_t mode() const;
  uint8_t columns() const;
  uint8_t rows_shown() const;  // 25 or 30, from the CRT controller timing
  uint8_t cursor_row() const;  // of the active page
  uint8_t cursor_col() const;
  // The cursor's scan lines as the CRT controller shows them (registers
  // 0Ah and 0Bh); bit 5 of start: hidden.
  uint8_t cursor_start() const;
  uint8_t cursor_end() const;
  bool cursor_hidden() const;
  // The cursor type word of the BIOS data area: the shape as the program
  // gave it to INT 10h AH=01h, start line in the high byte.
  uint16_t cursor_type() const;
  // The cell shown at row, col (from the CRT controller's start address);
  // 0 outside video memory and right of the mode's columns.
  uint8_t CharAt(uint8_t row, uint8_t col) const;
  uint8_t AttrAt(uint8_t row, uint8_t col) const;
  // The shown cells in one piece, for a reader of the whole screen: the
  // character and attribute bytes of the cells from the CRT controller's
  // start address on, `cells` of them inside video memory (the rest are
  // shown as 0, as CharAt gives them). Rows are columns() cells long.
  const uint8_t* ShownCells(uint32_t& cells) const;

  static constexpr uint8_t kCrtcRegisters = 0x19;
  uint8_t crtc_register(uint8_t index) const { return index < kCrtcRegisters ? crtc_[index] : 0; }
  uint8_t misc_output() const { return misc_output_; }

 private:
  uint8_t ShownCellByte(uint8_t row, uint8_t col, uint8_t byte) const;
  void SetMode(uint8_t mode_with_flags);
  void WriteCrtc(uint8_t index, uint8_t value);
  uint16_t crtc_port_base() const;
  uint16_t segment() const;
  uint8_t rows() const;  // rows minus 1 in the BIOS data area, plus 1
  uint8_t active_page() const;
  uint32_t PageOffset(uint8_t page) const;
  void CursorOf(uint8_t page, uint8_t& row, uint8_t& col) const;
  void SetCursor(uint8_t page, uint8_t row, uint8_t col);
  void SetCursorShape(uint16_t shape);
  // Cell access on a page; false outside video memory.
  bool CellAddress(uint8_t page, uint32_t cell, uint32_t& linear) const;
  void WriteCells(uint8_t page, uint8_t ch, const uint8_t* attr, uint16_t count);
  void Scroll(bool up, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
              uint8_t right);
  void LineFeed(uint8_t page, uint8_t& row, uint8_t col);
  void Bell();
  void DisplayServices(ServiceRegisters& regs);  // AH=12h, AH=1Ah

  Machine& machine_;
  std::array<uint8_t, kCrtcRegisters> crtc_{};
  uint8_t crtc_index_ = 0;
  uint8_t misc_output_ = 0x67;
};

}  // namespace pcsim
