// A picture of the text screen as the display shows it: the rows the CRT
// controller shows, 80 columns of character and attribute, and the cursor.
// The terminal renderer and the screen writer work from it, not from the
// machine, so that both can be tested on a made-up screen.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "machine/pcsim/video.h"

namespace host {

constexpr uint8_t kScreenColumns = 80;
constexpr uint8_t kMaxScreenRows = pcsim::kMaxRowsShown;

enum class CursorShape : uint8_t { Hidden, Underline, Block };

struct ScreenCell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  bool operator==(const ScreenCell&) const = default;
};

struct ScreenImage {
  uint8_t mode = 3;
  uint8_t rows = 25;
  uint8_t cursor_row = 0;
  uint8_t cursor_col = 0;
  uint8_t cursor_start = 6;  // scan lines as the CRT controller holds them
  uint8_t cursor_end = 7;
  bool cursor_hidden = false;
  uint8_t unused = 0;             // the picture holds no padding: it is compared byte for byte
  uint16_t cursor_type = 0x0607;  // the BIOS data area's word, as the program set it
  std::array<ScreenCell, kScreenColumns * kMaxScreenRows> cells{};
  // Byte for byte (the picture has no padding): a screen is compared at
  // every write the machine makes, and a cell by cell loop costs thousands
  // of compares where one pass over the bytes costs a few hundred.
  bool operator==(const ScreenImage& other) const {
    return std::memcmp(this, &other, sizeof *this) == 0;
  }

  ScreenCell& At(uint8_t row, uint8_t col) { return cells[row * kScreenColumns + col]; }
  const ScreenCell& At(uint8_t row, uint8_t col) const { return cells[row * kScreenColumns + col]; }
};

static_assert(std::has_unique_object_representations_v<ScreenImage>);

// A cursor of three scan lines or fewer is an underline, a taller one a
// block; a hidden one, or one whose start lies below its end, is not shown.
CursorShape ShapeOf(const ScreenImage& screen);

ScreenImage CaptureScreen(const pcsim::Video& video);
// Whether CaptureScreen(video) would give `captured` (a picture it made),
// found by reading the screen in place: a look for a change that is
// usually not there costs no picture.
bool ScreenStillShows(const pcsim::Video& video, const ScreenImage& captured);

}  // namespace host
