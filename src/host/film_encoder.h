// The encoding half of --video: frames of the frame renderer and the
// speaker's samples into an MP4 (H.264 and AAC) or a WebM (VP9 and Opus),
// through FFmpeg's libraries. The output is the same bytes for the same
// input: a fixed number of encoder threads, bit-exact modes, no time stamps or
// random identifiers in the container. Both containers are written so
// that a film cut short (a full disk) plays up to its last whole second:
// the MP4 fragmented at each key frame, one a second, the WebM in
// clusters of a second.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "render/frame_renderer.h"

namespace host {

enum class FilmContainer : uint8_t { Mp4, WebM };

// By FILE's extension, in any case: .mp4 or .webm; nothing for another.
std::optional<FilmContainer> FilmContainerOf(const std::string& path);

// The tag every film carries in its container's metadata (the comment),
// by which the output guard knows an earlier film of tickwave's.
constexpr char kFilmMark[] = "tickwave film";

struct FilmFormat {
  FilmContainer container = FilmContainer::Mp4;
  int width_px = 720;
  int height_px = 480;
  int fps = 30;
  uint32_t sample_rate_hz = 44100;  // of the samples given; the film's own may differ
};

class FilmEncoder {
 public:
  FilmEncoder();
  ~FilmEncoder();
  FilmEncoder(const FilmEncoder&) = delete;
  FilmEncoder& operator=(const FilmEncoder&) = delete;

  // Takes `file` (closed by Close or the destructor) and writes the
  // container's header; false and `error` when an encoder cannot start.
  bool Open(std::FILE* file, const FilmFormat& format, std::string& error);
  // The next frame (width_px x height_px, Rgb24), 1/fps after the last.
  void AddFrame(const render::Frame& frame);
  // The last frame once more, 1/fps after it (a screen that did not
  // change costs no conversion).
  void RepeatFrame();
  // The next samples, 16-bit mono, right after the last.
  void AddSamples(const int16_t* samples, size_t count);
  // Drains the encoders, writes the trailer and closes the file; false
  // when anything failed on the way (error()).
  bool Close();
  bool is_open() const;
  // The first failure ("No space left on device", ...); "" while none.
  const std::string& error() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::string closed_error_;  // error() once closed
};

}  // namespace host
