// Snapshots of the text screen, kept in a DOS memory block while the
// program under test runs and written to the driver's output file after.
//
// One snapshot is 4816 bytes (301 paragraphs): a 16-byte head, then 30
// rows of 80 (character, attribute) pairs from text video memory (rows of
// the mode's width, 40 or 80 cells, the rest 0), of which the first `rows`
// are shown.
#pragma once

#include <cstdint>

constexpr uint16_t kSnapshotParagraphs = 301;
constexpr uint16_t kSnapshotBytes = kSnapshotParagraphs * 16;
constexpr uint8_t kSnapshotRows = 30;

struct SnapshotHead {
  uint32_t tick;
  uint8_t mode;          // 0040:0049
  uint8_t rows;          // rows the CRT controller shows
  uint8_t cursor_row;    // 0040:0051 (page 0)
  uint8_t cursor_col;    // 0040:0050
  uint8_t cursor_start;  // the CRT controller's register 0Ah, bit 5 set: hidden
  uint8_t cursor_end;    // register 0Bh
  uint16_t cursor_type;  // 0040:0060, the shape as the program gave it
  uint8_t reserved[4];
};
static_assert(sizeof(SnapshotHead) == 16, "the head is one paragraph");

// The number of text rows the CRT controller shows: the vertical display
// end over the character height (halved when scan lines are doubled).
uint8_t RowsShown();

// Copies the screen, with `tick`, into the snapshot at segment:0.
void TakeSnapshot(uint16_t segment, uint32_t tick);
