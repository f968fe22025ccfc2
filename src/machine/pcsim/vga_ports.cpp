// The VGA's registers as ports: the CRT controller, the miscellaneous
// output register and input status 1; and the rows the timing shows.
#include "machine/machine.h"
#include "machine/pcsim/clock.h"
#include "machine/pcsim/machine.h"
#include "machine/pcsim/video.h"

namespace pcsim {

namespace {

constexpr uint16_t kMiscOutputWrite = 0x3C2;
constexpr uint16_t kMiscOutputRead = 0x3CC;
constexpr uint16_t kColourCrtc = 0x3D4;
constexpr uint16_t kMonoCrtc = 0x3B4;
constexpr uint8_t kVerticalRetraceEnd = 0x11;
constexpr uint8_t kOverflow = 0x07;
constexpr uint8_t kMaxScanLine = 0x09;
constexpr uint8_t kVerticalDisplayEnd = 0x12;

// Input status 1 (3DAh/3BAh) from simulated time: a 70 Hz frame of 449
// lines of 31.8 us; bit 3 vertical retrace (the first two lines of the
// frame), bit 0 display disabled (retrace, or the end of each line).
constexpr uint64_t kClocksPerFrame = 17045;
constexpr uint64_t kClocksPerLine = 38;

uint8_t InputStatus(uint64_t clocks) {
  const uint64_t in_frame = clocks % kClocksPerFrame;
  const bool retrace = in_frame < 2 * kClocksPerLine;
  const bool blank = retrace || in_frame % kClocksPerLine >= kClocksPerLine - 7;
  return static_cast<uint8_t>((retrace ? 0x08 : 0) | (blank ? 0x01 : 0));
}

}  // namespace

// Bit 0 of the miscellaneous output register puts the CRT controller at
// 3D4h/3D5h (set) or 3B4h/3B5h (clear); the other pair is not decoded.
uint16_t Video::crtc_port_base() const { return (misc_output_ & 1) ? kColourCrtc : kMonoCrtc; }

// Bit 7 of the vertical retrace end register protects registers 0-7 from
// writes, all but the line compare bit (bit 4) of the overflow register.
void Video::WriteCrtc(uint8_t index, uint8_t value) {
  if (index >= kCrtcRegisters) return;
  if (index <= 7 && (crtc_[kVerticalRetraceEnd] & 0x80)) {
    if (index == kOverflow)
      crtc_[index] = static_cast<uint8_t>((crtc_[index] & ~0x10) | (value & 0x10));
    return;
  }
  crtc_[index] = value;
}

bool Video::PortWrite8(uint16_t port, uint8_t value) {
  const uint16_t base = crtc_port_base();
  if (port == base) {
    crtc_index_ = value;
    return true;
  }
  if (port == base + 1) {
    WriteCrtc(crtc_index_, value);
    return true;
  }
  if (port == kMiscOutputWrite) {
    misc_output_ = value;
    return true;
  }
  return port == kColourCrtc || port == kColourCrtc + 1 || port == kMonoCrtc ||
         port == kMonoCrtc + 1;
}

bool Video::PortRead8(uint16_t port, uint8_t& value) {
  const uint16_t base = crtc_port_base();
  if (port == base) {
    value = crtc_index_;
  } else if (port == base + 1) {
    value = crtc_index_ < kCrtcRegisters ? crtc_[crtc_index_] : 0xFF;
  } else if (port == kMiscOutputRead) {
    value = misc_output_;
  } else if (port == base + 6) {  // 3DAh or 3BAh
    value = InputStatus(machine_.clock().clocks());
  } else {
    return false;
  }
  return true;
}

// Scan lines shown (vertical display end + 1, with its bits 8 and 9 in
// bits 1 and 6 of the overflow register) over the character cell's height
// (maximum scan line + 1): 400 / 16 = 25 in mode 3, 480 / 16 = 30.
uint8_t Video::rows_shown() const {
  const uint32_t display_end = crtc_[kVerticalDisplayEnd] | ((crtc_[kOverflow] & 0x02u) << 7) |
                               ((crtc_[kOverflow] & 0x40u) << 3);
  const uint32_t cell_lines = (crtc_[kMaxScanLine] & 0x1Fu) + 1;
  const uint32_t rows = (display_end + 1) / cell_lines;
  return static_cast<uint8_t>(rows < 1 ? 1 : rows > kMaxRowsShown ? kMaxRowsShown : rows);
}

}  // namespace pcsim
