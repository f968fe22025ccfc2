/*
 * Captures the text screen by reading the BIOS data area, the CRT controller and video memory
 * directly, and stores it as a head and a fixed grid of cells in a far segment. It calls neither
 * DOS nor the BIOS, so it can run inside the program's own keyboard interrupt.
 */
#include "screen_snapshot.h"

#include "machine/bios_data_area.h"
#include "machine/machine.h"

namespace {

// The index goes to the base port and the value is read from the next one; the index stays
// selected afterwards.
uint8_t CrtcRegister(uint16_t base_port, uint8_t index) {
  machine::OutPort8(base_port, index);
  return machine::InPort8(static_cast<uint16_t>(base_port + 1));
}

}  // namespace

uint8_t RowsShown() {
  const uint16_t base_port = machine::ReadFar16(bda::kSegment, bda::kCrtcBase);
  const uint8_t overflow = CrtcRegister(base_port, 0x07);
  const uint8_t max_scan_line = CrtcRegister(base_port, 0x09);
  uint16_t display_end = CrtcRegister(base_port, 0x12);
  // The display end has 10 bits, with bits 8 and 9 kept in the overflow register. For 400 lines
  // the low byte is 8Fh and bit 8 is set: 18Fh + 1 = 400, and 400 / 16 gives 25 rows.
  if (overflow & 0x02) display_end |= 0x100;
  if (overflow & 0x40) display_end |= 0x200;
  uint16_t lines = static_cast<uint16_t>(display_end + 1);
  if (max_scan_line & 0x80) lines /= 2;
  const uint16_t cell = static_cast<uint16_t>((max_scan_line & 0x1F) + 1);
  uint16_t rows = static_cast<uint16_t>(lines / cell);
  if (rows > kSnapshotRows) rows = kSnapshotRows;
  return static_cast<uint8_t>(rows);
}

void TakeSnapshot(uint16_t segment, uint32_t tick) {
  SnapshotHead head{};
  head.tick = tick;
  head.mode = machine::ReadFar8(bda::kSegment, bda::kVideoMode);
  head.rows = RowsShown();
  head.cursor_col = machine::ReadFar8(bda::kSegment, bda::kCursorPositions);
  head.cursor_row = machine::ReadFar8(bda::kSegment, bda::kCursorPositions + 1);
  const uint16_t base_port = machine::ReadFar16(bda::kSegment, bda::kCrtcBase);
  head.cursor_start = CrtcRegister(base_port, 0x0A);
  head.cursor_end = CrtcRegister(base_port, 0x0B);
  head.cursor_type = machine::ReadFar16(bda::kSegment, bda::kCursorShape);
  const auto* head_bytes = reinterpret_cast<const uint8_t*>(&head);
  // Copied byte by byte because the target lies in another segment, which a near pointer cannot
  // reach.
  for (uint16_t i = 0; i < sizeof head; ++i) machine::WriteFar8(segment, i, head_bytes[i]);

  // A row of a 40-column mode holds 40 cells; the snapshot's other 40
  // are 0, as the simulated PC shows them.
  const uint16_t video_segment = head.mode == 7 ? 0xB000 : 0xB800;
  uint16_t columns = machine::ReadFar16(bda::kSegment, bda::kColumns);
  if (columns == 0 || columns > 80) columns = 80;
  for (uint16_t row = 0; row < kSnapshotRows; ++row) {
    for (uint16_t col = 0; col < 80; ++col) {
      const uint16_t cell =
          col < columns
              ? machine::ReadFar16(video_segment, static_cast<uint16_t>((row * columns + col) * 2))
              : 0;
      // Source rows are `columns` wide but stored rows are always 80. In a 40-column mode, row 1
      // is read at offset 80 and written at 16 + 160 = 176.
      machine::WriteFar16(segment, static_cast<uint16_t>(sizeof head + (row * 80 + col) * 2), cell);
    }
  }
}
