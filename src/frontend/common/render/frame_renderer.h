// The one place where the PC's screen becomes pixels: a ScreenState drawn
// as a VGA draws it, 9x16 cells in the IBM VGA font, into an RGB frame.
// The film writer, --png and the web page all take their frames from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frontend/common/render/screen_state.h"

namespace render {

enum class PixelFormat : uint8_t {
  Rgb24,   // 3 bytes a pixel: R, G, B
  Rgba32,  // 4 bytes a pixel: R, G, B, FFh (a canvas's ImageData)
};

struct Frame {
  int width_px = 0;
  int height_px = 0;
  PixelFormat format = PixelFormat::Rgb24;
  std::vector<uint8_t> pixels;  // rows top to bottom, no padding

  int bytes_per_pixel() const { return format == PixelFormat::Rgba32 ? 4 : 3; }
  int stride_bytes() const { return width_px * bytes_per_pixel(); }
  Rgb PixelAt(int x, int y) const {
    const uint8_t* p = &pixels[static_cast<size_t>(y) * stride_bytes() + x * bytes_per_pixel()];
    return Rgb{p[0], p[1], p[2]};
  }
};

// The mode's own size: 720 dots wide (80 columns of 9, or 40 of 18) by 16
// scan lines a row (720x400 for 25 rows, 720x480 for 30).
int NativeWidthPx(const ScreenState& state);
int NativeHeightPx(const ScreenState& state);

// Draws `state` at its own size into `frame` (whose buffer is reused when
// it has the size already). A graphics mode gives a black frame.
void RenderFrame(const ScreenState& state, Frame& frame, PixelFormat format = PixelFormat::Rgb24);
Frame RenderFrame(const ScreenState& state, PixelFormat format = PixelFormat::Rgb24);

// Draws `state` `height_px` lines high, as a VGA monitor shows a mode of
// fewer or more scan lines: each line of the picture is the mode's line
// at the same height (a 400-line mode fills 480 lines, every fifth line
// shown twice). Films keep one frame size whatever the mode.
void RenderFrameToHeight(const ScreenState& state, int height_px, Frame& frame,
                         PixelFormat format = PixelFormat::Rgb24);

// The same picture as RenderFrameToHeight, for a `frame` that holds
// `previous` drawn at that height and format: only the text rows that
// differ are drawn again (a typed character, the cursor's blink), which
// makes a film's frames cheap. Anything else (a new size, mode or
// palette) draws the whole frame.
void UpdateFrameToHeight(const ScreenState& previous, const ScreenState& state, int height_px,
                         Frame& frame, PixelFormat format = PixelFormat::Rgb24);

// `frame` with every pixel repeated `scale` times across and down (no
// smoothing), into `scaled` (whose buffer is reused).
void ScaleFrame(const Frame& frame, int scale, Frame& scaled);

}  // namespace render
