// A frame of the frame renderer as a PNG file: 8-bit RGB, no interlace,
// with a tEXt chunk "Software" = "tickwave", the mark by which the output
// guard knows an earlier picture of tickwave's. The same frame gives the
// same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/common/render/frame_renderer.h"

namespace host {

constexpr char kPictureMark[] = "Software\0tickwave";  // the tEXt chunk's keyword and text

// The PNG file of an Rgb24 frame.
std::vector<uint8_t> EncodePng(const render::Frame& frame);

}  // namespace host
