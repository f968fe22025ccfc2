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

// How many of a file's first bytes PngHasMark needs: the signature, the
// header chunk and the mark's chunk.
constexpr size_t kPngMarkHeadBytes = 8 + (12 + 13) + (12 + sizeof kPictureMark - 1);

// Whether `head` (a file's first bytes) begins as EncodePng's files do: the
// signature, the IHDR chunk, then the tEXt chunk of the mark, each chunk
// whole and its CRC right. A mark elsewhere (in a later chunk, in the
// picture's data) is not it.
bool PngHasMark(const std::string& head);

// The PNG file of an Rgb24 frame.
std::vector<uint8_t> EncodePng(const render::Frame& frame);

}  // namespace host
