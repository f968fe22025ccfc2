// INT 10h, the BIOS video services of a VGA in its text modes.
#include "machine/pcsim/video.h"

#include "machine/machine.h"
#include "machine/pcsim/bios_data.h"
#include "machine/pcsim/machine.h"
#include "machine/pcsim/memory.h"

namespace pcsim {

namespace {

struct VideoMode {
  uint8_t number;
  bool text;
  uint8_t columns;
  uint16_t page_size;
  uint16_t segment;       // of video memory
  uint16_t cursor_shape;  // start line in the high byte
  uint8_t misc_output;
  uint16_t crtc_base;
  uint8_t mode_control;  // 0040:0065
  std::array<uint8_t, Video::kCrtcRegisters> crtc;
};

// The CRT controller as a VGA BIOS programs it: 400 scan lines of 16-line
// character cells (vertical display end 18Fh with bit 8 in the overflow
// register 07h), cursor in lines 13-14 of the cell. The BIOS data area
// keeps the cursor as the CGA's lines 6-7 in every text mode, mode 7 too,
// as a VGA BIOS with cursor emulation (and DOSBox) keeps it.
constexpr std::array<uint8_t, Video::kCrtcRegisters> kCrtc80 = {
    0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
constexpr std::array<uint8_t, Video::kCrtcRegisters> kCrtc40 = {
    0x2D, 0x27, 0x28, 0x90, 0x2B, 0xA0, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x14, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
constexpr std::array<uint8_t, Video::kCrtcRegisters> kCrtcMono = {
    0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x0F, 0x96, 0xB9, 0xA3, 0xFF};

// The text modes, and the graphics modes a program may find at start (only
// their BIOS data and video memory are kept: the CRT controller keeps the
// text timing of the same width, and nothing draws their pixels).
constexpr VideoMode kModes[] = {
    {0x00, true, 40, 0x0800, kTextVideoSegment, 0x0607, 0x67, 0x3D4, 0x2C, kCrtc40},
    {0x01, true, 40, 0x0800, kTextVideoSegment, 0x0607, 0x67, 0x3D4, 0x28, kCrtc40},
    {0x02, true, 80, 0x1000, kTextVideoSegment, 0x0607, 0x67, 0x3D4, 0x2D, kCrtc80},
    {0x03, true, 80, 0x1000, kTextVideoSegment, 0x0607, 0x67, 0x3D4, 0x29, kCrtc80},
    {0x04, false, 40, 0x4000, kTextVideoSegment, 0x0607, 0x63, 0x3D4, 0x2A, kCrtc40},
    {0x05, false, 40, 0x4000, kTextVideoSegment, 0x0607, 0x63, 0x3D4, 0x2E, kCrtc40},
    {0x06, false, 80, 0x4000, kTextVideoSegment, 0x0607, 0x63, 0x3D4, 0x1E, kCrtc80},
    {0x07, true, 80, 0x1000, kMonoVideoSegment, 0x0607, 0x66, 0x3B4, 0x29, kCrtcMono},
    {0x0D, false, 40, 0x2000, kGraphicsVideoSegment, 0x0607, 0x63, 0x3D4, 0x29, kCrtc40},
    {0x0E, false, 80, 0x4000, kGraphicsVideoSegment, 0x0607, 0x63, 0x3D4, 0x29, kCrtc80},
    {0x0F, false, 80, 0x8000, kGraphicsVideoSegment, 0x0607, 0xA2, 0x3B4, 0x29, kCrtcMono},
    {0x10, false, 80, 0x8000, kGraphicsVideoSegment, 0x0607, 0xA3, 0x3D4, 0x29, kCrtc80},
    {0x11, false, 80, 0xA000, kGraphicsVideoSegment, 0x0607, 0xE3, 0x3D4, 0x29, kCrtc80},
    {0x12, false, 80, 0xA000, kGraphicsVideoSegment, 0x0607, 0xE3, 0x3D4, 0x29, kCrtc80},
    {0x13, false, 40, 0xFA00, kGraphicsVideoSegment, 0x0607, 0x63, 0x3D4, 0x29, kCrtc40},
};

const VideoMode* FindMode(uint8_t number) {
  for (const VideoMode& m : kModes) {
    if (m.number == number) return &m;
  }
  return nullptr;
}

// The 32 KiB at B000h or B800h, or the 64 KiB window at A000h of the EGA
// and VGA graphics modes.
uint32_t VideoMemoryBytes(const VideoMode& m) {
  return m.segment == kGraphicsVideoSegment ? 0x10000 : 0x8000;
}

}  // namespace

bool IsVideoMode(uint8_t mode, Adapter adapter) {
  // An EGA has neither the VGA's 480-line modes nor its 256 colours.
  return FindMode(mode) != nullptr && (adapter == Adapter::Vga || mode < 0x11);
}

Video::Video(Machine& machine) : machine_(machine) { Reset(); }

void Video::Reset() {
  const MachineSettings& settings = machine_.settings();
  SetMode(IsVideoMode(settings.start_mode, settings.adapter) ? settings.start_mode : 3);
}

// AH=00h: a mode set programs the CRT controller and the miscellaneous
// output register for the mode, clears video memory (unless bit 7 of AL
// asks to keep it) and sets the BIOS data area as the mode starts.
void Video::SetMode(uint8_t mode_with_flags) {
  const uint8_t number = mode_with_flags & 0x7F;
  if (!IsVideoMode(number, machine_.settings().adapter)) return;  // not offered: nothing changes
  const VideoMode* m = FindMode(number);
  Memory& mem = machine_.memory();
  misc_output_ = m->misc_output;
  crtc_ = m->crtc;
  crtc_index_ = 0;
  mem.SetByte(bda::At(bda::kVideoMode), m->number);
  mem.SetWord(bda::At(bda::kColumns), m->columns);
  mem.SetWord(bda::At(bda::kPageSize), m->page_size);
  mem.SetWord(bda::At(bda::kPageStart), 0);
  for (uint16_t page = 0; page < 8; ++page)
    mem.SetWord(bda::At(bda::kCursorPositions + page * 2), 0);
  mem.SetWord(bda::At(bda::kCursorShape), m->cursor_shape);
  mem.SetByte(bda::At(bda::kActivePage), 0);
  mem.SetWord(bda::At(bda::kCrtcBase), m->crtc_base);
  mem.SetByte(bda::At(bda::kModeControl), m->mode_control);
  mem.SetByte(bda::At(bda::kPalette), 0x30);
  mem.SetByte(bda::At(bda::kRowsMinusOne), number == 0x11 || number == 0x12 ? 29 : 24);
  // An EGA's text cell is 14 lines high, a VGA's 16: the cursor's lines
  // follow it (the underline on lines 11-12 or 13-14).
  const uint8_t char_height = machine_.settings().adapter == Adapter::Ega ? 14 : 16;
  mem.SetWord(bda::At(bda::kCharHeight), char_height);
  uint8_t cursor_start = HighByte(m->cursor_shape);
  uint8_t cursor_end = LowByte(m->cursor_shape);
  EmulateCgaCursor(char_height, true, cursor_start, cursor_end);
  crtc_[0x0A] = cursor_start;
  crtc_[0x0B] = cursor_end;
  const bool keep_memory = (mode_with_flags & 0x80) != 0;
  mem.SetByte(bda::At(bda::kVideoControl), static_cast<uint8_t>(0x60 | (keep_memory ? 0x80 : 0)));
  mem.SetByte(bda::At(bda::kVideoSwitches), 0xF9);
  mem.SetByte(bda::At(bda::kVgaFlags), 0x51);
  // Equipment word bits 4-5: 10 = 80x25 colour, 11 = monochrome.
  const uint16_t equipment = mem.Word(bda::At(bda::kEquipment));
  mem.SetWord(bda::At(bda::kEquipment),
              static_cast<uint16_t>((equipment & ~0x30) | (m->crtc_base == 0x3B4 ? 0x30 : 0x20)));
  if (!keep_memory) {
    const uint32_t base = Linear(m->segment, 0);
    const uint16_t blank = m->text ? 0x0720 : 0x0000;
    for (uint32_t at = 0; at < VideoMemoryBytes(*m); at += 2) mem.SetWord(base + at, blank);
  }
}

uint8_t Video::mode() const { return machine_.memory().Byte(bda::At(bda::kVideoMode)); }

uint8_t Video::columns() const {
  const uint16_t columns = machine_.memory().Word(bda::At(bda::kColumns));
  return columns == 0 || columns > 80 ? 80 : static_cast<uint8_t>(columns);
}

uint8_t Video::rows() const {
  const uint8_t rows_minus_1 = machine_.memory().Byte(bda::At(bda::kRowsMinusOne));
  return rows_minus_1 == 0 || rows_minus_1 > 59 ? 25 : static_cast<uint8_t>(rows_minus_1 + 1);
}

uint16_t Video::segment() const {
  const VideoMode* m = FindMode(mode());
  return m != nullptr ? m->segment : kTextVideoSegment;
}

uint8_t Video::active_page() const { return machine_.memory().Byte(bda::At(bda::kActivePage)) & 7; }

uint32_t Video::PageOffset(uint8_t page) const {
  return static_cast<uint32_t>(page & 7) * machine_.memory().Word(bda::At(bda::kPageSize));
}

void Video::CursorOf(uint8_t page, uint8_t& row, uint8_t& col) const {
  const uint16_t position = machine_.memory().Word(bda::At(bda::kCursorPositions + (page & 7) * 2));
  row = HighByte(position);
  col = LowByte(position);
}

// The BIOS keeps the position of each page and, for the active page,
// programs the CRT controller's cursor location too.
void Video::SetCursor(uint8_t page, uint8_t row, uint8_t col) {
  page &= 7;
  machine_.memory().SetWord(bda::At(bda::kCursorPositions + page * 2), MakeWord(row, col));
  if (page == active_page()) {
    const uint32_t location = PageOffset(page) / 2 + static_cast<uint32_t>(row) * columns() + col;
    crtc_[0x0E] = static_cast<uint8_t>(location >> 8);
    crtc_[0x0F] = static_cast<uint8_t>(location);
  }
}

// The BIOS data area keeps the shape as the program gave it. The CRT
// controller gets it through the VGA BIOS's cursor emulation (on unless
// bit 0 of 0040:0087 is set, by AH=12h BL=34h): a shape in the CGA's 8
// lines becomes the same shape on the cell's lines, so 0007h is the whole
// cell and 0607h an underline at its bottom, as on a PC with a VGA.
void Video::SetCursorShape(uint16_t shape) {
  machine_.memory().SetWord(bda::At(bda::kCursorShape), shape);
  uint8_t start = HighByte(shape);
  uint8_t end = LowByte(shape);
  const bool emulate = (machine_.memory().Byte(bda::At(bda::kVideoControl)) & 0x01) == 0;
  EmulateCgaCursor(machine_.memory().Byte(bda::At(bda::kCharHeight)), emulate, start, end);
  crtc_[0x0A] = start;
  crtc_[0x0B] = end;
}

// A shape of the "invisible" kind (bits 5-6 of the start 01) becomes the
// start below the end, emulated or not; only shapes within lines 0-31 are
// emulated. Of those, a shape of three lines or fewer at the cell's top
// is kept, one that wraps (end above start) runs from its end to the
// bottom, a taller one from its start (the cell's middle when it starts
// below line 2) to the bottom, and a shape of one or two lines lies as far
// above the bottom as in the CGA's 8-line cell, a line higher in a cell
// taller than 13 lines.
void EmulateCgaCursor(uint8_t char_height, bool emulate, uint8_t& start, uint8_t& end) {
  if ((start & 0x60) == 0x20) {
    start = 0x1E;
    end = 0x00;
    return;
  }
  if (!emulate || (start & 0xE0) != 0 || (end & 0xE0) != 0) return;
  const uint8_t last_line = static_cast<uint8_t>(char_height - 1);
  if (end < start) {
    if (end == 0) return;
    start = end;
    end = last_line;
    return;
  }
  if (end <= 3) return;
  if (start + 2 < end) {
    if (start > 2) start = static_cast<uint8_t>((last_line + 1) / 2);
    end = last_line;
    return;
  }
  start = static_cast<uint8_t>(start - end + last_line);
  end = last_line;
  if (last_line > 0x0C) {
    --start;
    --end;
  }
}

uint8_t Video::cursor_row() const {
  uint8_t row = 0, col = 0;
  CursorOf(active_page(), row, col);
  return row;
}

uint8_t Video::cursor_col() const {
  uint8_t row = 0, col = 0;
  CursorOf(active_page(), row, col);
  return col;
}

uint8_t Video::cursor_start() const { return crtc_[0x0A]; }
uint8_t Video::cursor_end() const { return crtc_[0x0B]; }
bool Video::cursor_hidden() const { return (cursor_start() & 0x20) != 0; }
uint16_t Video::cursor_type() const { return machine_.memory().Word(bda::At(bda::kCursorShape)); }

void Video::Int10(ServiceRegisters& regs) {
  const uint8_t page = HighByte(regs.bx);
  uint8_t row = 0, col = 0;
  switch (HighByte(regs.ax)) {
    case 0x00: SetMode(LowByte(regs.ax)); break;
    case 0x01: SetCursorShape(regs.cx); break;
    case 0x02: SetCursor(page, HighByte(regs.dx), LowByte(regs.dx)); break;
    case 0x03:
      CursorOf(page, row, col);
      regs.dx = MakeWord(row, col);
      regs.cx = machine_.memory().Word(bda::At(bda::kCursorShape));
      break;
    case 0x05: {  // select the active page
      const uint8_t new_page = LowByte(regs.ax) & 7;
      Memory& mem = machine_.memory();
      mem.SetByte(bda::At(bda::kActivePage), new_page);
      mem.SetWord(bda::At(bda::kPageStart), static_cast<uint16_t>(PageOffset(new_page)));
      const uint32_t start = PageOffset(new_page) / 2;
      crtc_[0x0C] = static_cast<uint8_t>(start >> 8);
      crtc_[0x0D] = static_cast<uint8_t>(start);
      CursorOf(new_page, row, col);
      SetCursor(new_page, row, col);
      break;
    }
    case 0x06:
    case 0x07:
      Scroll(HighByte(regs.ax) == 0x06, LowByte(regs.ax), HighByte(regs.bx), HighByte(regs.cx),
             LowByte(regs.cx), HighByte(regs.dx), LowByte(regs.dx));
      break;
    case 0x08: {  // character and attribute at the cursor
      CursorOf(page, row, col);
      uint32_t at = 0;
      if (CellAddress(page, static_cast<uint32_t>(row) * columns() + col, at)) {
        regs.ax = machine_.memory().Word(at);
      }
      break;
    }
    case 0x09: {  // character and attribute CX times; the cursor stays
      const uint8_t attr = LowByte(regs.bx);
      WriteCells(page, LowByte(regs.ax), &attr, regs.cx);
      break;
    }
    case 0x0A: WriteCells(page, LowByte(regs.ax), nullptr, regs.cx); break;
    case 0x0E: Teletype(LowByte(regs.ax)); break;
    case 0x0F:
      regs.ax = MakeWord(
          columns(), static_cast<uint8_t>(
                         mode() | (machine_.memory().Byte(bda::At(bda::kVideoControl)) & 0x80)));
      SetHighByte(regs.bx, active_page());
      break;
    case 0x12:
    case 0x1A: DisplayServices(regs); break;
    default: break;
  }
}

// AH=12h (alternate select) and AH=1Ah (display combination): what tells
// a program which adapter it has.
void Video::DisplayServices(ServiceRegisters& regs) {
  const bool vga = machine_.settings().adapter == Adapter::Vga;
  if (HighByte(regs.ax) == 0x12) {
    switch (LowByte(regs.bx)) {
      case 0x10:  // EGA information: colour, 256 KiB, no feature bits
        regs.bx = MakeWord(mode() == 7 ? 1 : 0, 3);
        regs.cx = 0;
        break;
      case 0x34: {  // cursor emulation: AL=0 on, AL=1 off (bit 0 of 0040:0087)
        if (!vga || LowByte(regs.ax) > 1) break;
        const uint8_t control = machine_.memory().Byte(bda::At(bda::kVideoControl));
        machine_.memory().SetByte(bda::At(bda::kVideoControl),
                                  static_cast<uint8_t>((control & ~0x01) | LowByte(regs.ax)));
        SetLowByte(regs.ax, 0x12);
        break;
      }
      case 0x20:  // alternate print-screen routine: nothing to install here
      default:
        if (vga) SetLowByte(regs.ax, 0x12);  // VGA: function supported
        break;
    }
    return;
  }
  if (!vga) return;  // an EGA BIOS has no AH=1Ah: registers unchanged
  switch (LowByte(regs.ax)) {
    case 0x00:  // read: active display 08h (VGA, colour), no alternate
      SetLowByte(regs.ax, 0x1A);
      regs.bx = 0x0008;
      break;
    case 0x01: SetLowByte(regs.ax, 0x1A); break;
    default: break;
  }
}

}  // namespace pcsim
