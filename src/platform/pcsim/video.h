// The display: INT 10h (the BIOS video services), text video memory at
// B800:0000 (B000:0000 in mode 7), the VGA CRT controller (index/data at
// 3D4h/3D5h) and miscellaneous output register (write 3C2h, read 3CCh),
// from which the number of text rows shown follows.
#pragma once

#include <array>
#include <cstdint>

struct ServiceRegisters;

namespace pcsim {

class Machine;

class Video {
 public:
  explicit Video(Machine& machine);

  // Mode 3 as a VGA BIOS leaves it at power-on.
  void Reset();

  void Int10(ServiceRegisters& regs);
  // Ports 3B4h/3B5h/3D4h/3D5h/3C2h/3CCh; false when the port is not ours.
  bool PortWrite8(uint16_t port, uint8_t value);
  bool PortWrite16(uint16_t port, uint16_t value);
  bool PortRead8(uint16_t port, uint8_t& value);

  // BIOS teletype output of one character (INT 10h AH=0Eh): 7 sounds the
  // bell, 8/10/13 move the cursor, scrolling at the bottom.
  void Teletype(uint8_t character);

  // What the screen shows.
  uint8_t mode() const;
  uint8_t columns() const { return 80; }
  uint8_t rows_shown() const;  // 25 or 30, from the CRT controller timing
  uint8_t cursor_row() const;
  uint8_t cursor_col() const;
  uint8_t cursor_start() const;  // scan lines; bit 5 of start: hidden
  uint8_t cursor_end() const;
  bool cursor_hidden() const;
  uint8_t CharAt(uint8_t row, uint8_t col) const;
  uint8_t AttrAt(uint8_t row, uint8_t col) const;

  uint8_t crtc_register(uint8_t index) const { return crtc_[index]; }
  uint8_t misc_output() const { return misc_output_; }

 private:
  Machine& machine_;
  std::array<uint8_t, 0x19> crtc_{};
  uint8_t crtc_index_ = 0;
  uint8_t misc_output_ = 0x67;
};

}  // namespace pcsim
