// --video=FILE.gif: the film as an animated GIF, through FFmpeg's GIF
// encoder, which draws each frame as the rectangle that changed. The
// container is written here, not by FFmpeg's muxer, so that the mark sits
// in a comment right after the header, where the output guard reads it:
//   header (GIF89a, screen, the global palette of the 16 VGA colours)
//   comment extension: kFilmMark
//   per frame: graphic control extension (its delay), image
//   trailer
// No loop extension: a viewer shows the film once. A frame is written only
// where the picture changed; its delay is the time to the next change in
// hundredths of a second, each frame's start rounded from its exact
// instant, so that the film keeps in step with simulated time. No sound.
#include "frontend/linux/film/gif_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace host {
namespace {

constexpr int kCentisecondsPerSecond = 100;
// Browsers show a delay under 2 hundredths as a tenth of a second: a
// change that follows the last sooner replaces it.
constexpr int kShortestDelay_cs = 2;
constexpr uint8_t kExtension = 0x21;
constexpr uint8_t kGraphicControl = 0xF9;
constexpr uint8_t kComment = 0xFE;
constexpr uint8_t kTrailer = 0x3B;

// Where a packet's graphic control extension keeps its delay (the offset
// of its low byte), or 0 when the packet has none before its image.
size_t DelayOffset(const std::vector<uint8_t>& data, size_t at) {
  while (at + 1 < data.size() && data[at] == kExtension) {
    if (data[at + 1] == kGraphicControl) return at + 4 < data.size() ? at + 4 : 0;
    at += 2;
    while (at < data.size() && data[at] != 0) at += data[at] + 1u;  // the sub-blocks
    ++at;
  }
  return 0;
}

// The length of the header (signature, screen descriptor, global palette)
// at the start of the first packet.
size_t HeaderBytes(const std::vector<uint8_t>& data) {
  if (data.size() < 13) return 0;
  size_t bytes = 13;
  if (data[10] & 0x80) bytes += 3u * (1u << ((data[10] & 0x07) + 1));
  return bytes <= data.size() ? bytes : 0;
}

class GifFilmEncoder final : public FilmEncoder {
 public:
  ~GifFilmEncoder() override { Free(); }

  void AddFrame(const render::Frame& frame, FrameChange change) override;
  void RepeatFrame() override { ++frames_; }
  void AddSamples(const int16_t*, size_t) override {}
  bool Close() override;
  bool is_open() const override { return file_ != nullptr; }
  const std::string& error() const override { return error_; }

 protected:
  bool Start(std::FILE* file, const FilmFormat& format, std::string& error) override;

 private:
  void Free();
  bool Fail(const std::string& what) {
    if (error_.empty()) error_ = what;
    return false;
  }
  int CentisecondsOf(uint64_t frame) const {
    return static_cast<int>((frame * kCentisecondsPerSecond + fps_ / 2) / fps_);
  }
  void ToIndices(const render::Frame& frame);
  // Encodes the picture waiting (pending_) and writes the packet before it.
  bool EncodePending();
  // Writes `packet_` (the last encoded) with its delay.
  bool WritePacket(int delay_cs);
  bool Write(const uint8_t* data, size_t size);

  std::FILE* file_ = nullptr;
  std::string error_;
  int fps_ = 30;
  AVCodecContext* codec_ = nullptr;
  AVFrame* picture_ = nullptr;
  AVPacket* av_packet_ = nullptr;
  uint64_t frames_ = 0;           // frames of the film so far
  std::vector<uint8_t> pending_;  // palette indices of the picture not yet encoded
  int pending_cs_ = -1;           // its start, -1: none
  std::vector<uint8_t> packet_;   // the last encoded picture, not yet written
  int packet_cs_ = -1;
  bool header_written_ = false;
  std::array<render::Rgb, 16> palette_ = render::kVgaTextPalette;
};

bool GifFilmEncoder::Start(std::FILE* file, const FilmFormat& format, std::string& error) {
  file_ = file;
  fps_ = format.fps;
  const AVCodec* codec = avcodec_find_encoder_by_name("gif");
  if (codec == nullptr) {
    error = "FFmpeg has no GIF encoder";
    return false;
  }
  codec_ = avcodec_alloc_context3(codec);
  codec_->width = format.width_px;
  codec_->height = format.height_px;
  codec_->pix_fmt = AV_PIX_FMT_PAL8;
  codec_->time_base = AVRational{1, kCentisecondsPerSecond};
  codec_->flags |= AV_CODEC_FLAG_BITEXACT;
  const int result = avcodec_open2(codec_, codec, nullptr);
  if (result < 0) {
    error = "the GIF encoder would not start";
    return false;
  }
  picture_ = av_frame_alloc();
  picture_->format = AV_PIX_FMT_PAL8;
  picture_->width = format.width_px;
  picture_->height = format.height_px;
  av_packet_ = av_packet_alloc();
  if (av_frame_get_buffer(picture_, 0) < 0 || av_packet_ == nullptr) {
    error = "out of memory for a frame";
    return false;
  }
  // The 16 colours, opaque; the other entries unused.
  auto* entries = reinterpret_cast<uint32_t*>(picture_->data[1]);
  for (int i = 0; i < 256; ++i) entries[i] = 0;
  for (size_t i = 0; i < palette_.size(); ++i) {
    entries[i] =
        0xFF000000u | uint32_t{palette_[i].r} << 16 | uint32_t{palette_[i].g} << 8 | palette_[i].b;
  }
  return true;
}

// Each pixel as the index of its colour: the 16 VGA colours exactly, a
// colour outside them as the nearest (never dithered).
void GifFilmEncoder::ToIndices(const render::Frame& frame) {
  const size_t pixels = static_cast<size_t>(frame.width_px) * frame.height_px;
  pending_.resize(pixels);
  const int bpp = frame.bytes_per_pixel();
  render::Rgb last{};
  uint8_t last_index = 0;
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* p = &frame.pixels[i * bpp];
    const render::Rgb colour{p[0], p[1], p[2]};
    if (!(colour == last) || i == 0) {
      int best = 0;
      int best_distance = 1 << 30;
      for (size_t c = 0; c < palette_.size(); ++c) {
        const int dr = int{palette_[c].r} - colour.r;
        const int dg = int{palette_[c].g} - colour.g;
        const int db = int{palette_[c].b} - colour.b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < best_distance) {
          best = static_cast<int>(c);
          best_distance = distance;
        }
      }
      last = colour;
      last_index = static_cast<uint8_t>(best);
    }
    pending_[i] = last_index;
  }
}

void GifFilmEncoder::AddFrame(const render::Frame& frame, FrameChange) {
  if (!is_open() || !error_.empty()) return;
  const int at_cs = CentisecondsOf(frames_++);
  if (pending_cs_ >= 0 && at_cs - pending_cs_ < kShortestDelay_cs) {
    // Replaces the picture waiting, at its own time (the first keeps the
    // film's start).
    ToIndices(frame);
    if (packet_cs_ >= 0) pending_cs_ = at_cs;
    return;
  }
  if (pending_cs_ >= 0 && !EncodePending()) return;
  ToIndices(frame);
  pending_cs_ = at_cs;
}

bool GifFilmEncoder::EncodePending() {
  if (av_frame_make_writable(picture_) < 0) return Fail("out of memory for a frame");
  for (int y = 0; y < picture_->height; ++y) {
    std::memcpy(picture_->data[0] + static_cast<size_t>(y) * picture_->linesize[0],
                &pending_[static_cast<size_t>(y) * picture_->width],
                static_cast<size_t>(picture_->width));
  }
  picture_->pts = pending_cs_;
  if (avcodec_send_frame(codec_, picture_) < 0) return Fail("the GIF encoder failed");
  if (avcodec_receive_packet(codec_, av_packet_) < 0) return Fail("the GIF encoder failed");
  std::vector<uint8_t> encoded(av_packet_->data, av_packet_->data + av_packet_->size);
  av_packet_unref(av_packet_);
  if (packet_cs_ >= 0 && !WritePacket(pending_cs_ - packet_cs_)) return false;
  packet_ = std::move(encoded);
  packet_cs_ = pending_cs_;
  pending_cs_ = -1;
  return true;
}

bool GifFilmEncoder::Write(const uint8_t* data, size_t size) {
  if (std::fwrite(data, 1, size, file_) != size) {
    return Fail(std::strerror(errno != 0 ? errno : EIO));
  }
  return true;
}

bool GifFilmEncoder::WritePacket(int delay_cs) {
  size_t at = 0;
  if (!header_written_) {
    at = HeaderBytes(packet_);
    if (at == 0) return Fail("the GIF encoder gave no header");
    const uint8_t mark_length = sizeof kFilmMark - 1;
    std::vector<uint8_t> head(packet_.begin(), packet_.begin() + static_cast<long>(at));
    head.insert(head.end(), {kExtension, kComment, mark_length});
    head.insert(head.end(), kFilmMark, kFilmMark + mark_length);
    head.push_back(0);
    if (!Write(head.data(), head.size())) return false;
    header_written_ = true;
  }
  const uint16_t delay = static_cast<uint16_t>(std::min(delay_cs, 0xFFFF));
  const size_t delay_at = DelayOffset(packet_, at);
  if (delay_at != 0) {
    packet_[delay_at] = static_cast<uint8_t>(delay);
    packet_[delay_at + 1] = static_cast<uint8_t>(delay >> 8);
  } else {
    const uint8_t control[] = {kExtension,
                               kGraphicControl,
                               4,
                               0,
                               static_cast<uint8_t>(delay),
                               static_cast<uint8_t>(delay >> 8),
                               0,
                               0};
    if (!Write(control, sizeof control)) return false;
  }
  size_t end = packet_.size();
  if (end > at && packet_[end - 1] == kTrailer) --end;  // the trailer comes at the close
  return Write(packet_.data() + at, end - at);
}

bool GifFilmEncoder::Close() {
  if (!is_open()) return error_.empty();
  if (error_.empty()) {
    const int end_cs = CentisecondsOf(frames_);
    if (pending_cs_ >= 0) EncodePending();
    if (error_.empty() && packet_cs_ >= 0)
      WritePacket(std::max(end_cs - packet_cs_, kShortestDelay_cs));
    const uint8_t trailer = kTrailer;
    if (error_.empty() && header_written_) Write(&trailer, 1);
  }
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fflush(file) != 0 || std::fclose(file) != 0) Fail(std::strerror(errno));
  Free();
  return error_.empty();
}

void GifFilmEncoder::Free() {
  avcodec_free_context(&codec_);
  av_frame_free(&picture_);
  av_packet_free(&av_packet_);
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

}  // namespace

std::unique_ptr<FilmEncoder> NewGifFilmEncoder() { return std::make_unique<GifFilmEncoder>(); }

}  // namespace host
