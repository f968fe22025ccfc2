/*
 * Turns a text screen into pixels, one scan line at a time. DrawLines maps each line of the
 * picture back to a line of the mode, has DrawScanLine paint it, and copies the line above when
 * both show the same source. DrawScanLine takes colours from the cell's attribute and dots from
 * the font, then lays underline and cursor over them. Full renders and updates share this path; an
 * update also passes the earlier state, so that rows which look the same keep the pixels already
 * in the frame. The frame must therefore still hold that earlier picture.
 */
#include "frontend/common/render/frame_renderer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "frontend/common/render/vga_font.h"

namespace render {
namespace {

// Mode 7's monochrome attributes as the VGA draws them: 00h, 08h, 80h and
// 88h blank, 70h (and F0h, F8h, 78h) black on grey, low bits 001 an
// underline on scan line 13, bit 3 a bright foreground.
constexpr Rgb kMonoBlack{0x00, 0x00, 0x00};
constexpr Rgb kMonoNormal{0xAA, 0xAA, 0xAA};
constexpr Rgb kMonoBright{0xFF, 0xFF, 0xFF};
constexpr int kMonoUnderlineLine = 13;

struct CellColours {
  Rgb foreground;
  Rgb background;
  bool underline = false;
};

// Blinking is settled here and not in the dots: in the off phase the foreground becomes the
// background, so the glyph is still drawn but cannot be seen.
CellColours ColoursOf(const ScreenState& state, uint8_t attribute) {
  const bool blinking = state.blink_enabled && (attribute & 0x80) != 0;
  CellColours colours;
  if (state.mode == 7) {
    const uint8_t fore = attribute & 0x07;
    const uint8_t back = (attribute >> 4) & 0x07;
    const bool bright = (attribute & 0x08) != 0;
    if (back == 7 && fore == 0) {  // reverse video
      colours.foreground = kMonoBlack;
      // Bit 7 brightens the background only when it does not mean blink: F0h is black on white
      // with blinking disabled, black on grey with it enabled.
      colours.background = !state.blink_enabled && (attribute & 0x80) ? kMonoBright : kMonoNormal;
    } else {
      colours.foreground = fore == 0 ? kMonoBlack : (bright ? kMonoBright : kMonoNormal);
      colours.background = kMonoBlack;
      colours.underline = fore == 1;
    }
  } else {
    colours.foreground = state.palette[attribute & 0x0F];
    // With blinking enabled bit 7 is no colour bit: attribute 9Eh gives background 1 for a
    // blinking cell, but background 9 when blinking is disabled.
    colours.background = state.palette[blinking ? (attribute >> 4) & 0x07 : attribute >> 4];
  }
  if (blinking && !state.blink_phase_on) {
    colours.foreground = colours.background;
    colours.underline = false;
  }
  return colours;
}

// The 9 dots of one scan line of a character, bit 8 the leftmost.
uint16_t GlyphLine(const ScreenState& state, uint8_t character, int line) {
  const uint16_t eight = kVgaFont8x16[character][line];
  const bool repeat_eighth = state.line_graphics && character >= 0xC0 && character <= 0xDF;
  // The font's dots move up to bits 8-1, leaving bit 0 for the ninth: a font line of FFh becomes
  // 1FFh for character C4h with line_graphics set, 1FEh for character 41h.
  return static_cast<uint16_t>(eight << 1 | (repeat_eighth ? eight & 1 : 0));
}

bool CursorCovers(const ScreenState& state, int row, int col, int line) {
  if (state.cursor_hidden || !state.cursor_phase_on) return false;
  if (row != state.cursor_row || col != state.cursor_col) return false;
  const int start = state.cursor_start & 0x1F;
  const int end = state.cursor_end & 0x1F;
  return start <= end && line >= start && line <= end;
}

void Put(uint8_t* pixel, Rgb colour, PixelFormat format) {
  pixel[0] = colour.r;
  pixel[1] = colour.g;
  pixel[2] = colour.b;
  if (format == PixelFormat::Rgba32) pixel[3] = 0xFF;
}

// One scan line of the mode's picture (y from 0 to NativeHeightPx - 1).
void DrawScanLine(const ScreenState& state, int y, uint8_t* out, PixelFormat format) {
  const int bpp = format == PixelFormat::Rgba32 ? 4 : 3;
  const int width = NativeWidthPx(state);
  if (!IsTextMode(state.mode)) {
    for (int x = 0; x < width; ++x) Put(out + x * bpp, Rgb{}, format);
    return;
  }
  const int row = y / kCellHeightPx;
  const int line = y % kCellHeightPx;
  const int columns = std::clamp<int>(state.columns, 1, kMaxColumns);
  // 720 / (80 * 9) is 1 and 720 / (40 * 9) is 2, so both column counts fill the same width.
  const int dot_width = width / (columns * kCellWidthPx);  // 2 in a 40-column mode
  for (int col = 0; col < columns; ++col) {
    const ScreenCell& cell = state.At(row, col);
    const CellColours colours = ColoursOf(state, cell.attribute);
    uint16_t dots = GlyphLine(state, cell.character, line);
    if (colours.underline && line == kMonoUnderlineLine) dots = 0x1FF;
    if (CursorCovers(state, row, col, line)) dots = 0x1FF;
    uint8_t* pixel = out + col * kCellWidthPx * dot_width * bpp;
    for (int dot = 0; dot < kCellWidthPx; ++dot) {
      const Rgb colour = (dots & (0x100 >> dot)) ? colours.foreground : colours.background;
      for (int repeat = 0; repeat < dot_width; ++repeat, pixel += bpp) Put(pixel, colour, format);
    }
  }
}

// Where the cursor is drawn in a row: nowhere (start > end), or its
// column and scan lines.
struct CursorInRow {
  int col = -1;
  int start = 1;
  int end = 0;
  bool operator==(const CursorInRow&) const = default;
};

// Every way of showing no cursor gives the same default value, so a hidden cursor that moves does
// not make SameRow report a change.
CursorInRow CursorDrawnIn(const ScreenState& state, int row) {
  if (state.cursor_hidden || !state.cursor_phase_on || state.cursor_row != row) return {};
  const int start = state.cursor_start & 0x1F;
  const int end = state.cursor_end & 0x1F;
  if (start > end) return {};
  return {state.cursor_col, start, end};
}

// Compares what can alter any row at once. Cells, cursor and blink phases are left to SameRow,
// which relies on these fields being equal.
bool SameFrameLayout(const ScreenState& a, const ScreenState& b) {
  return a.mode == b.mode && a.columns == b.columns && a.rows == b.rows && a.palette == b.palette &&
         a.blink_enabled == b.blink_enabled && a.line_graphics == b.line_graphics;
}

// Whether text row `row` looks the same in both (which share a layout).
bool SameRow(const ScreenState& a, const ScreenState& b, int row) {
  if (!IsTextMode(a.mode)) return true;
  if (!(CursorDrawnIn(a, row) == CursorDrawnIn(b, row))) return false;
  const bool blink_moved = a.blink_enabled && a.blink_phase_on != b.blink_phase_on;
  for (int col = 0; col < a.columns && col < kMaxColumns; ++col) {
    const ScreenCell& cell = a.At(row, col);
    if (!(cell == b.At(row, col))) return false;
    if (blink_moved && (cell.attribute & 0x80) != 0) return false;
  }
  return true;
}

void Prepare(Frame& frame, int width_px, int height_px, PixelFormat format) {
  frame.width_px = width_px;
  frame.height_px = height_px;
  frame.format = format;
  frame.pixels.resize(static_cast<size_t>(frame.stride_bytes()) * height_px);
}

// Draws the picture lines of `state`, all of them or (with `previous`)
// those of the text rows that differ from it.
void DrawLines(const ScreenState* previous, const ScreenState& state, Frame& frame) {
  const int native_height = NativeHeightPx(state);
  const size_t stride = frame.stride_bytes();
  std::array<bool, kMaxRows> redraw;
  for (int row = 0; row < kMaxRows; ++row) {
    // A row at or past state.rows is redrawn without comparison. That matters when rows is 0,
    // since NativeHeightPx still gives one row to draw.
    redraw[row] = previous == nullptr || row >= state.rows || !SameRow(*previous, state, row);
  }
  int drawn_line = -1;  // the mode's line the previous picture line showed
  for (int y = 0; y < frame.height_px; ++y) {
    uint8_t* out = frame.pixels.data() + y * stride;
    const int source = static_cast<int>(static_cast<int64_t>(y) * native_height / frame.height_px);
    if (!redraw[source / kCellHeightPx]) {
      drawn_line = -1;
    } else if (source == drawn_line) {
      // The line above was drawn in this pass from the same source. The first line never gets
      // here, as drawn_line starts at -1.
      std::copy_n(out - stride, stride, out);
    } else {
      DrawScanLine(state, source, out, frame.format);
      drawn_line = source;
    }
  }
}

}  // namespace

void RenderFrameToHeight(const ScreenState& state, int height_px, Frame& frame,
                         PixelFormat format) {
  Prepare(frame, NativeWidthPx(state), std::max(height_px, 1), format);
  DrawLines(nullptr, state, frame);
}

void UpdateFrameToHeight(const ScreenState& previous, const ScreenState& state, int height_px,
                         Frame& frame, PixelFormat format) {
  const bool same_frame =
      frame.width_px == NativeWidthPx(state) && frame.height_px == std::max(height_px, 1) &&
      frame.format == format &&
      frame.pixels.size() == static_cast<size_t>(frame.stride_bytes()) * frame.height_px;
  // A new Frame has width 0 and fails this test, so the first call draws everything. Only size and
  // format are checked, not whether the pixels really show `previous`.
  if (!same_frame || !SameFrameLayout(previous, state)) {
    RenderFrameToHeight(state, height_px, frame, format);
    return;
  }
  DrawLines(&previous, state, frame);
}

int NativeWidthPx(const ScreenState&) { return kMaxColumns * kCellWidthPx; }

int NativeHeightPx(const ScreenState& state) {
  return std::clamp<int>(state.rows, 1, kMaxRows) * kCellHeightPx;
}

void RenderFrame(const ScreenState& state, Frame& frame, PixelFormat format) {
  // At the native height each picture line has its own source line, so none is repeated.
  RenderFrameToHeight(state, NativeHeightPx(state), frame, format);
}

Frame RenderFrame(const ScreenState& state, PixelFormat format) {
  Frame frame;
  RenderFrame(state, frame, format);
  return frame;
}

// `frame` and `scaled` must be different objects, because the size and buffer of `scaled` change
// before the pixels of `frame` are read.
void ScaleFrame(const Frame& frame, int scale, Frame& scaled) {
  const int bpp = frame.bytes_per_pixel();
  scaled.width_px = frame.width_px * scale;
  scaled.height_px = frame.height_px * scale;
  scaled.format = frame.format;
  scaled.pixels.resize(static_cast<size_t>(scaled.stride_bytes()) * scaled.height_px);
  const size_t row_bytes = static_cast<size_t>(scaled.stride_bytes());
  for (int y = 0; y < frame.height_px; ++y) {
    const uint8_t* in = &frame.pixels[static_cast<size_t>(y) * frame.stride_bytes()];
    uint8_t* out = &scaled.pixels[static_cast<size_t>(y) * scale * row_bytes];
    uint8_t* at = out;
    for (int x = 0; x < frame.width_px; ++x, in += bpp) {
      for (int repeat = 0; repeat < scale; ++repeat, at += bpp) std::memcpy(at, in, bpp);
    }
    // The first output row is built pixel by pixel and the others are copies of it: at scale 3,
    // two copies.
    for (int repeat = 1; repeat < scale; ++repeat)
      std::memcpy(out + repeat * row_bytes, out, row_bytes);
  }
}

}  // namespace render
