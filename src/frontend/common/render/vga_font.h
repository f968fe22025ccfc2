// The IBM VGA 9x16 text font: 256 glyphs of 16 scan lines, 8 dots each
// (bit 7 the leftmost), as the VGA's character generator holds them; the
// 9th dot is the renderer's (ScreenState::line_graphics). The table is
// generated at build time from Px_IBM_VGA9.ttf (Debian's fonts-pc),
// rendered by FreeType at its own pixel size, 16, so each dot is the
// ROM's (tools/make_vga_font.cpp).
#pragma once

#include <array>
#include <cstdint>

namespace render {

using Glyph = std::array<uint8_t, 16>;
extern const std::array<Glyph, 256> kVgaFont8x16;

}  // namespace render
