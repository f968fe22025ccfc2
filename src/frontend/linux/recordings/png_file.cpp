/*
 * Builds a PNG in memory from a frame and recognises such a file by its first bytes. EncodePng
 * puts the mark's chunk directly after the header chunk, whose size is fixed, so PngHasMark can
 * look at fixed offsets instead of walking the chunks. Both sides take the mark from kPictureMark,
 * and the order of the first two chunks must stay as it is for earlier pictures to be recognised.
 */
#include "frontend/linux/recordings/png_file.h"

#include <zlib.h>

namespace host {
namespace {

void PutBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// length, type, data, and the CRC of type and data.
void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  PutBigEndian32(out, static_cast<uint32_t>(data.size()));
  // Taken after the length is written, because the CRC covers type and data but not the length.
  const size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + type_at, static_cast<uInt>(4 + data.size()));
  PutBigEndian32(out, static_cast<uint32_t>(crc));
}

uint32_t BigEndian32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  // The cast keeps a byte of 0x80 or more from being sign-extended where char is signed, which
  // would overwrite the higher bytes.
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// The chunk at `at` is of `type`, `length` bytes long and its CRC right.
bool ChunkAt(const std::string& bytes, size_t at, const char* type, uint32_t length) {
  // The 12 is length, type and CRC at 4 bytes each. The size test comes first, as the reads after
  // it rely on all these bytes being there.
  if (at + 12 + length > bytes.size() || BigEndian32(bytes, at) != length ||
      bytes.compare(at + 4, 4, type) != 0) {
    return false;
  }
  const auto* typed = reinterpret_cast<const Bytef*>(bytes.data() + at + 4);
  return crc32(0, typed, 4 + length) == BigEndian32(bytes, at + 8 + length);
}

}  // namespace

bool PngHasMark(const std::string& head) {
  constexpr size_t kHeaderAt = 8;
  constexpr size_t kMarkAt = kHeaderAt + 12 + 13;
  // The mark holds a NUL, so its size comes from sizeof, less the closing NUL: 8 + 1 + 8 = 17
  // bytes. Its chunk starts at 8 + 25 = 33 and its data at 41.
  constexpr uint32_t kMarkBytes = sizeof kPictureMark - 1;
  return head.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0 && ChunkAt(head, kHeaderAt, "IHDR", 13) &&
         ChunkAt(head, kMarkAt, "tEXt", kMarkBytes) &&
         head.compare(kMarkAt + 8, kMarkBytes, kPictureMark, kMarkBytes) == 0;
}

std::vector<uint8_t> EncodePng(const render::Frame& frame) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

  std::vector<uint8_t> header;
  PutBigEndian32(header, static_cast<uint32_t>(frame.width_px));
  PutBigEndian32(header, static_cast<uint32_t>(frame.height_px));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, filter 0, no interlace
  PutChunk(png, "IHDR", header);

  PutChunk(png, "tEXt", std::vector<uint8_t>(kPictureMark, kPictureMark + sizeof kPictureMark - 1));

  // Each line with filter type 1 (the difference to the pixel on the
  // left): a text screen's runs of one colour become runs of zeros.
  const size_t stride = static_cast<size_t>(frame.stride_bytes());
  const int bpp = frame.bytes_per_pixel();
  std::vector<uint8_t> lines;
  lines.reserve((stride + 1) * frame.height_px);
  for (int y = 0; y < frame.height_px; ++y) {
    const uint8_t* line = frame.pixels.data() + y * stride;
    lines.push_back(1);
    for (size_t x = 0; x < stride; x += bpp) {
      for (int k = 0; k < 3; ++k) {
        const uint8_t left = x >= static_cast<size_t>(bpp) ? line[x - bpp + k] : 0;
        // The difference wraps modulo 256, which a decoder undoes by adding: 10 after 250 is
        // stored as 16, and 250 + 16 gives 10 again.
        lines.push_back(static_cast<uint8_t>(line[x + k] - left));
      }
    }
  }
  // compressBound is the largest size the packed lines can take; compress2 then sets packed_size
  // to the size used, and the buffer is cut to it.
  uLongf packed_size = compressBound(static_cast<uLong>(lines.size()));
  std::vector<uint8_t> packed(packed_size);
  compress2(packed.data(), &packed_size, lines.data(), static_cast<uLong>(lines.size()), 9);
  packed.resize(packed_size);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  return png;
}

}  // namespace host
