#include "frontend/linux/film/film_encoder.h"

#include "frontend/linux/film/gif_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

namespace host {
namespace {

constexpr int kIoBufferBytes = 1 << 16;
constexpr int kKeyFrameSeconds = 10;
constexpr int kNoKeyFrameBeat = 1 << 30;  // the most frames between key frames
// Frames are converted to YUV in bands of this many lines, each on its
// own, so that a band whose pixels did not change keeps its YUV and costs
// nothing; a band's YUV depends on its pixels alone, so the result does
// not depend on what came before.
constexpr int kBandLines = 16;

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// The file under FFmpeg's output: plain stdio on the descriptor the
// launcher opened, so that FFmpeg never opens a path itself.
int WritePacket(void* opaque, uint8_t* buffer, int size) {
  std::FILE* file = static_cast<std::FILE*>(opaque);
  if (std::fwrite(buffer, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size)) {
    return AVERROR(errno != 0 ? errno : EIO);
  }
  return size;
}

int64_t SeekFile(void* opaque, int64_t offset, int whence) {
  std::FILE* file = static_cast<std::FILE*>(opaque);
  if (whence & AVSEEK_SIZE) {
    const off_t here = ftello(file);
    if (fseeko(file, 0, SEEK_END) != 0) return AVERROR(errno);
    const off_t size = ftello(file);
    fseeko(file, here, SEEK_SET);
    return size;
  }
  if (fseeko(file, offset, whence & ~AVSEEK_FORCE) != 0) return AVERROR(errno);
  return ftello(file);
}

struct Stream {
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  int64_t next_pts = 0;
  int64_t packets = 0;  // written to the muxer
};

}  // namespace

// The encoder on FFmpeg's libraries, the one the film module exports.
class FfmpegFilmEncoder final : public FilmEncoder {
 public:
  FfmpegFilmEncoder();
  ~FfmpegFilmEncoder() override;
  FfmpegFilmEncoder(const FfmpegFilmEncoder&) = delete;
  FfmpegFilmEncoder& operator=(const FfmpegFilmEncoder&) = delete;

  void AddFrame(const render::Frame& frame, FrameChange change) override;
  void RepeatFrame() override;
  void AddSamples(const int16_t* samples, size_t count) override;
  bool Close() override;
  bool is_open() const override;
  const std::string& error() const override;

 protected:
  bool Start(std::FILE* file, const FilmFormat& format, std::string& error) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::unique_ptr<FilmEncoder> gif_;  // a GIF's encoder, which takes every call
  std::string closed_error_;          // error() once closed
};

struct FfmpegFilmEncoder::State {
  FilmFormat format;
  std::FILE* file = nullptr;
  AVFormatContext* muxer = nullptr;
  AVIOContext* io = nullptr;
  Stream video;
  Stream audio;
  SwsContext* band_scaler = nullptr;       // kBandLines lines
  SwsContext* last_band_scaler = nullptr;  // the rest, when the height is no multiple
  std::vector<uint8_t> last_rgb;           // the frame converted last
  SwrContext* resampler = nullptr;
  AVAudioFifo* fifo = nullptr;
  AVPacket* packet = nullptr;
  std::string error;
  bool header_written = false;
  bool first_packets_written = false;
  int64_t last_key_pts = 0;  // the last key frame's, forced or the encoder's own

  ~State() {
    avcodec_free_context(&video.codec);
    avcodec_free_context(&audio.codec);
    av_frame_free(&video.frame);
    av_frame_free(&audio.frame);
    sws_freeContext(band_scaler);
    sws_freeContext(last_band_scaler);
    swr_free(&resampler);
    if (fifo != nullptr) av_audio_fifo_free(fifo);
    av_packet_free(&packet);
    if (muxer != nullptr) avformat_free_context(muxer);
    if (io != nullptr) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    if (file != nullptr) std::fclose(file);
  }

  bool Fail(const std::string& what) {
    if (error.empty()) error = what;
    return false;
  }

  bool OpenVideo();
  bool OpenAudio();
  bool Encode(Stream& s, AVFrame* frame);
  bool EncodeAudioFrames(bool flush);
  bool WriteFirstPacketsOnce();
};

namespace {

// The video encoder's settings, for H.264 (`mp4`) or VP9; the caller
// frees the dictionary.
AVDictionary* VideoEncoderOptions(bool mp4) {
  AVDictionary* options = nullptr;
  // Text on a flat background: sharp edges, few changes between frames.
  // Every frame at one quality (x264's qcomp 1, VP9's quantizer fixed):
  // left to vary, a frame that changes little gets a finer quantizer, so
  // a new page is drawn coarse, then sharpened over the next second at the
  // cost of a second page; at one quality it is drawn sharp at once.
  if (mp4) {
    av_dict_set(&options, "preset", "veryfast", 0);
    av_dict_set(&options, "tune", "stillimage", 0);
    av_dict_set(&options, "crf", "13", 0);
    av_dict_set(&options, "qcomp", "1", 0);
    // Two reference frames: a blink's picture is the one two frames back.
    av_dict_set(&options, "refs", "2", 0);
    av_dict_set(&options, "profile", "high", 0);
  } else {
    av_dict_set(&options, "deadline", "realtime", 0);
    av_dict_set(&options, "cpu-used", "6", 0);
    av_dict_set(&options, "tune-content", "screen", 0);
    av_dict_set(&options, "crf", "12", 0);
    av_dict_set(&options, "qmin", "12", 0);
    av_dict_set(&options, "qmax", "12", 0);
    av_dict_set(&options, "b", "0", 0);
    av_dict_set(&options, "lag-in-frames", "0", 0);
    av_dict_set(&options, "row-mt", "0", 0);
  }
  return options;
}

}  // namespace

bool FfmpegFilmEncoder::State::OpenVideo() {
  const bool mp4 = format.container == FilmContainer::Mp4;
  const AVCodec* codec = avcodec_find_encoder_by_name(mp4 ? "libx264" : "libvpx-vp9");
  if (codec == nullptr)
    return Fail(std::string("FFmpeg has no ") + (mp4 ? "H.264" : "VP9") + " encoder");
  video.stream = avformat_new_stream(muxer, nullptr);
  video.codec = avcodec_alloc_context3(codec);
  AVCodecContext* c = video.codec;
  c->width = format.width_px;
  c->height = format.height_px;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = AVRational{1, format.fps};
  c->framerate = AVRational{format.fps, 1};
  // A key frame at most every 10 s, on the first frame of new content
  // once 10 s have passed since the last (AddFrame): a key frame of text
  // costs as much as a few hundred frames that change a character, so one
  // a second would make most of the film, and one on a screen that only
  // blinks would code again a picture nothing changed. The encoders' own
  // key frames (x264's at a new page) count too; they place none of
  // their own on a beat. A cut film still plays to its last second, since
  // the container is written a second at a time (fragments, clusters),
  // each playable after the key frame before it.
  c->gop_size = kNoKeyFrameBeat;
  c->keyint_min = format.fps;
  // A fixed number of encoder threads, so that a film is the same bytes on
  // any machine: x264's frame threads give the same stream for the same
  // count; libvpx keeps to one, fast enough on its own.
  c->thread_count = mp4 ? 3 : 1;
  c->flags |= AV_CODEC_FLAG_BITEXACT;
  c->color_range = AVCOL_RANGE_MPEG;
  c->colorspace = AVCOL_SPC_SMPTE170M;  // what swscale's RGB to YUV uses
  c->color_primaries = AVCOL_PRI_SMPTE170M;
  c->color_trc = AVCOL_TRC_SMPTE170M;
  if (muxer->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = VideoEncoderOptions(mp4);
  const int result = avcodec_open2(c, codec, &options);
  av_dict_free(&options);
  if (result < 0) return Fail("the video encoder would not start: " + AvError(result));
  avcodec_parameters_from_context(video.stream->codecpar, c);
  video.stream->time_base = c->time_base;
  video.stream->avg_frame_rate = c->framerate;

  video.frame = av_frame_alloc();
  video.frame->format = c->pix_fmt;
  video.frame->width = c->width;
  video.frame->height = c->height;
  if (av_frame_get_buffer(video.frame, 0) < 0) return Fail("out of memory for a frame");
  if (c->height % 2 != 0) return Fail("a film's height is even");
  const auto band = [&](int lines) {
    return sws_getContext(c->width, lines, AV_PIX_FMT_RGB24, c->width, lines, AV_PIX_FMT_YUV420P,
                          SWS_BICUBIC | SWS_BITEXACT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  };
  band_scaler = band(kBandLines);
  const int rest = c->height % kBandLines;
  if (rest != 0) last_band_scaler = band(rest);
  return (band_scaler != nullptr && (rest == 0 || last_band_scaler != nullptr)) ||
         Fail("swscale cannot convert RGB to YUV 4:2:0");
}

bool FfmpegFilmEncoder::State::OpenAudio() {
  const bool mp4 = format.container == FilmContainer::Mp4;
  const AVCodec* codec = avcodec_find_encoder_by_name(mp4 ? "aac" : "libopus");
  if (codec == nullptr)
    return Fail(std::string("FFmpeg has no ") + (mp4 ? "AAC" : "Opus") + " encoder");
  audio.stream = avformat_new_stream(muxer, nullptr);
  audio.codec = avcodec_alloc_context3(codec);
  AVCodecContext* c = audio.codec;
  c->sample_rate = mp4 ? static_cast<int>(format.sample_rate_hz) : 48000;  // Opus runs at 48 kHz
  c->sample_fmt = mp4 ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
  av_channel_layout_default(&c->ch_layout, 1);
  c->bit_rate = 96000;
  c->time_base = AVRational{1, c->sample_rate};
  c->thread_count = 1;
  c->flags |= AV_CODEC_FLAG_BITEXACT;
  if (muxer->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  // Clicks and beeps of a speaker: the fast coder is good enough and
  // several times cheaper than the default search.
  if (mp4) av_dict_set(&options, "aac_coder", "fast", 0);
  // Opus's longest frames: a speaker's film is mostly silence, whose
  // packets cost little more than their place in the container.
  if (!mp4) av_dict_set(&options, "frame_duration", "60", 0);
  const int result = avcodec_open2(c, codec, &options);
  av_dict_free(&options);
  if (result < 0) return Fail("the audio encoder would not start: " + AvError(result));
  avcodec_parameters_from_context(audio.stream->codecpar, c);
  audio.stream->time_base = c->time_base;

  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  if (swr_alloc_set_opts2(&resampler, &c->ch_layout, c->sample_fmt, c->sample_rate, &mono,
                          AV_SAMPLE_FMT_S16, static_cast<int>(format.sample_rate_hz), 0,
                          nullptr) < 0 ||
      swr_init(resampler) < 0) {
    return Fail("swresample cannot convert the speaker's samples");
  }
  fifo = av_audio_fifo_alloc(c->sample_fmt, 1, c->frame_size > 0 ? c->frame_size : 1024);
  audio.frame = av_frame_alloc();
  audio.frame->format = c->sample_fmt;
  audio.frame->sample_rate = c->sample_rate;
  av_channel_layout_copy(&audio.frame->ch_layout, &c->ch_layout);
  audio.frame->nb_samples = c->frame_size > 0 ? c->frame_size : 1024;
  if (fifo == nullptr || av_frame_get_buffer(audio.frame, 0) < 0) {
    return Fail("out of memory for the sound");
  }
  return true;
}

// Sends a frame (nullptr: the end) and writes every packet that comes out.
bool FfmpegFilmEncoder::State::Encode(Stream& s, AVFrame* frame) {
  if (!error.empty()) return false;
  int result = avcodec_send_frame(s.codec, frame);
  if (result < 0) return Fail("the encoder failed: " + AvError(result));
  while ((result = avcodec_receive_packet(s.codec, packet)) >= 0) {
    if (&s == &audio && format.container == FilmContainer::WebM) {
      // Opus's packets start before 0 by its pre-roll, which the WebM's
      // CodecDelay already tells a player to drop: the block times count
      // from the pre-roll's start, so that the sound's first sample plays
      // at 0 with the first frame (left as they are, the muxer would shift
      // both streams and put the picture 6.5 ms after the sound).
      packet->pts += s.codec->initial_padding;
      packet->dts += s.codec->initial_padding;
    }
    if (&s == &video && (packet->flags & AV_PKT_FLAG_KEY)) {
      last_key_pts = std::max(last_key_pts, packet->pts);
    }
    av_packet_rescale_ts(packet, s.codec->time_base, s.stream->time_base);
    packet->stream_index = s.stream->index;
    result = av_interleaved_write_frame(muxer, packet);
    if (result < 0) return Fail(AvError(result));
    ++s.packets;
    if (!WriteFirstPacketsOnce()) return false;
  }
  if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
    return Fail("the encoder failed: " + AvError(result));
  }
  return true;
}

// A film killed before its first fragment or cluster is done must still
// play (empty): once both streams have a packet, the packets go out on
// their own. For an MP4 that first writes the index (its moov), which
// names each stream's start as the muxer knows it from the stream's first
// packet, so that the sound starts where the picture does (the AAC
// encoder's priming cut by the edit list); the fragment itself still ends
// at the next key frame. A WebM gets a first, short cluster.
bool FfmpegFilmEncoder::State::WriteFirstPacketsOnce() {
  if (first_packets_written || video.packets == 0 || audio.packets == 0) return true;
  first_packets_written = true;
  int result = av_interleaved_write_frame(muxer, nullptr);   // the packets the interleaver holds
  if (result >= 0) result = av_write_frame(muxer, nullptr);  // the muxer's own
  if (result < 0) return Fail(AvError(result));
  avio_flush(muxer->pb);
  if (std::fflush(file) != 0) return Fail(std::strerror(errno));
  return true;
}

// Encodes whole frames of the FIFO; at the end also the last, shorter one
// (padded with silence when the encoder wants whole frames).
bool FfmpegFilmEncoder::State::EncodeAudioFrames(bool flush) {
  const int frame_size = audio.frame->nb_samples;
  while (av_audio_fifo_size(fifo) >= frame_size || (flush && av_audio_fifo_size(fifo) > 0)) {
    if (av_frame_make_writable(audio.frame) < 0) return Fail("out of memory for the sound");
    const int have = std::min(av_audio_fifo_size(fifo), frame_size);
    av_audio_fifo_read(fifo, reinterpret_cast<void**>(audio.frame->data), have);
    int samples = have;
    if (have < frame_size) {
      if (audio.codec->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) {
        samples = have;
      } else {
        av_samples_set_silence(audio.frame->data, have, frame_size - have, 1,
                               audio.codec->sample_fmt);
        samples = frame_size;
      }
    }
    audio.frame->nb_samples = samples;
    audio.frame->pts = audio.next_pts;
    audio.next_pts += samples;
    const bool ok = Encode(audio, audio.frame);
    audio.frame->nb_samples = frame_size;
    if (!ok) return false;
  }
  return true;
}

FfmpegFilmEncoder::FfmpegFilmEncoder() = default;
FfmpegFilmEncoder::~FfmpegFilmEncoder() = default;

extern "C" FilmEncoder* TickwaveNewFilmEncoder() { return new FfmpegFilmEncoder(); }

bool FfmpegFilmEncoder::is_open() const {
  return gif_ != nullptr ? gif_->is_open() : state_ != nullptr;
}

const std::string& FfmpegFilmEncoder::error() const {
  if (gif_ != nullptr) return gif_->error();
  return state_ != nullptr ? state_->error : closed_error_;
}

bool FfmpegFilmEncoder::Start(std::FILE* file, const FilmFormat& format, std::string& error) {
  if (format.container == FilmContainer::Gif) {
    av_log_set_level(AV_LOG_QUIET);
    gif_ = NewGifFilmEncoder();
    const Status opened = gif_->Open(file, format);
    if (!opened) error = opened.error().message;
    return opened.ok();
  }
  // FFmpeg's own log would write over a live run's screen; every failure
  // reaches the user through error() instead.
  av_log_set_level(AV_LOG_QUIET);
  auto state = std::make_unique<State>();
  state->format = format;
  state->file = file;
  const bool mp4 = format.container == FilmContainer::Mp4;
  if (avformat_alloc_output_context2(&state->muxer, nullptr, mp4 ? "mp4" : "webm", nullptr) < 0) {
    error = "FFmpeg cannot write this container";
    return false;
  }
  AVFormatContext* muxer = state->muxer;
  // No library version, time or random identifier in the file.
  muxer->flags |= AVFMT_FLAG_BITEXACT;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
  state->io = avio_alloc_context(buffer, kIoBufferBytes, 1, file, nullptr, WritePacket, SeekFile);
  muxer->pb = state->io;
  state->packet = av_packet_alloc();
  if (!state->OpenVideo() || !state->OpenAudio()) {
    error = state->error;
    return false;
  }
  AVDictionary* options = nullptr;
  if (mp4) {
    av_dict_set(&options, "movflags", "empty_moov+delay_moov+default_base_moof", 0);
    av_dict_set(&options, "frag_duration", "1000000", 0);  // a fragment a second
  } else {
    av_dict_set(&options, "cluster_time_limit", "1000", 0);
  }
  // The mark is the container's encoder tag, set once the muxer has
  // started (which clears it in bit-exact mode): FFmpeg sets that tag anew
  // in every file it writes, so a film another tool cut or re-muxed from
  // ours does not carry it.
  int result = avformat_init_output(muxer, &options);
  av_dict_free(&options);
  if (result >= 0) {
    av_dict_set(&muxer->metadata, mp4 ? "encoding_tool" : "encoder", kFilmMark, 0);
    result = avformat_write_header(muxer, nullptr);
  }
  if (result < 0) {
    error = "cannot write the film's header: " + AvError(result);
    return false;
  }
  // The header goes out at once, past the stream's buffer too: a film cut
  // short in its first second is a film (a WebM's header whole; an MP4's
  // first box, its index follows with the first packets, WriteFirstPacketsOnce).
  avio_flush(muxer->pb);
  if (std::fflush(file) != 0) {
    error = std::string("cannot write the film's header: ") + std::strerror(errno);
    return false;
  }
  state->header_written = true;
  state_ = std::move(state);
  return true;
}

void FfmpegFilmEncoder::AddFrame(const render::Frame& frame, FrameChange change) {
  if (gif_ != nullptr) return gif_->AddFrame(frame, change);
  if (state_ == nullptr || !state_->error.empty()) return;
  Stream& video = state_->video;
  if (av_frame_make_writable(video.frame) < 0) {
    state_->Fail("out of memory for a frame");
    return;
  }
  State& s = *state_;
  const size_t stride = static_cast<size_t>(frame.stride_bytes());
  // swscale reads a little past the last pixel it converts: it converts
  // from the copy, which has room after the frame.
  const bool first = s.last_rgb.size() != frame.pixels.size() + AV_INPUT_BUFFER_PADDING_SIZE;
  if (first) s.last_rgb.assign(frame.pixels.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  for (int y = 0; y < frame.height_px; y += kBandLines) {
    const int lines = std::min(kBandLines, frame.height_px - y);
    const size_t at = y * stride;
    const size_t bytes = lines * stride;
    if (!first && std::memcmp(&s.last_rgb[at], &frame.pixels[at], bytes) == 0) continue;
    std::memcpy(&s.last_rgb[at], &frame.pixels[at], bytes);
    const uint8_t* source[1] = {s.last_rgb.data() + at};
    const int source_stride[1] = {static_cast<int>(stride)};
    uint8_t* target[3];
    for (int plane = 0; plane < 3; ++plane) {
      const int plane_y = plane == 0 ? y : y / 2;
      target[plane] = video.frame->data[plane] + plane_y * video.frame->linesize[plane];
    }
    sws_scale(lines == kBandLines ? s.band_scaler : s.last_band_scaler, source, source_stride, 0,
              lines, target, video.frame->linesize);
  }
  const int64_t key_interval = int64_t{kKeyFrameSeconds} * s.format.fps;
  const bool key =
      change == FrameChange::Content && video.next_pts - s.last_key_pts >= key_interval;
  if (key) s.last_key_pts = video.next_pts;
  video.frame->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  RepeatFrame();
  video.frame->pict_type = AV_PICTURE_TYPE_NONE;
}

void FfmpegFilmEncoder::RepeatFrame() {
  if (gif_ != nullptr) return gif_->RepeatFrame();
  if (state_ == nullptr || !state_->error.empty()) return;
  Stream& video = state_->video;
  video.frame->pts = video.next_pts++;
  state_->Encode(video, video.frame);
}

void FfmpegFilmEncoder::AddSamples(const int16_t* samples, size_t count) {
  if (gif_ != nullptr) return gif_->AddSamples(samples, count);
  if (state_ == nullptr || !state_->error.empty() || count == 0) return;
  State& s = *state_;
  const int out_capacity = swr_get_out_samples(s.resampler, static_cast<int>(count));
  std::vector<uint8_t> converted(static_cast<size_t>(out_capacity) * 4 + 64);
  uint8_t* out[1] = {converted.data()};
  const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples)};
  const int made = swr_convert(s.resampler, out, out_capacity, in, static_cast<int>(count));
  if (made < 0) {
    s.Fail("swresample failed");
    return;
  }
  av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(out), made);
  s.EncodeAudioFrames(false);
}

bool FfmpegFilmEncoder::Close() {
  if (gif_ != nullptr) return gif_->Close();
  if (state_ == nullptr) return true;
  State& s = *state_;
  if (s.error.empty()) {
    // What the resampler still holds, then the encoders' delayed packets.
    const int out_capacity = swr_get_out_samples(s.resampler, 0);
    if (out_capacity > 0) {
      std::vector<uint8_t> converted(static_cast<size_t>(out_capacity) * 4 + 64);
      uint8_t* out[1] = {converted.data()};
      const int made = swr_convert(s.resampler, out, out_capacity, nullptr, 0);
      if (made > 0) av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(out), made);
    }
    s.EncodeAudioFrames(true);
    s.Encode(s.audio, nullptr);
    s.Encode(s.video, nullptr);
  }
  // After a failed write the MP4's trailer still goes out (its index of
  // fragments helps a player), the WebM's not: it would seek back and
  // rewrite the header over what is already there. Either way the
  // fragments or clusters written so far play.
  const bool webm = s.format.container == FilmContainer::WebM;
  if (s.header_written && (s.error.empty() || !webm)) {
    const int result = av_write_trailer(s.muxer);
    if (result < 0) s.Fail(AvError(result));
  }
  avio_flush(s.io);
  if (s.io->error < 0) s.Fail(AvError(s.io->error));
  std::FILE* file = s.file;
  s.file = nullptr;
  if (std::fflush(file) != 0 || std::fclose(file) != 0) s.Fail(std::strerror(errno));
  const bool ok = s.error.empty();
  closed_error_ = s.error;
  state_.reset();
  return ok;
}

}  // namespace host
