// The encoding half of --video: frames of the frame renderer and the
// speaker's samples into an MP4 (H.264 and AAC) or a WebM (VP9 and Opus),
// through FFmpeg's libraries. The output is the same bytes for the same
// input: a fixed number of encoder threads, bit-exact modes, no time stamps or
// random identifiers in the container. Both containers are written so
// that a film cut short (a full disk) plays up to its last whole second:
// the MP4 in fragments of a second, the WebM in clusters of a second,
// with a key frame every 10 s.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "frontend/common/render/frame_renderer.h"
#include "frontend/common/result.h"

namespace host {

enum class FilmContainer : uint8_t { Mp4, WebM, Gif };

// By FILE's extension, in any case: .mp4, .webm or .gif; nothing for another.
std::optional<FilmContainer> FilmContainerOf(const std::string& path);

// The value of the encoder tag every film carries in its container's
// metadata (MP4: moov/udta/meta/ilst/\251too; WebM: a global Tag ENCODER;
// GIF: a comment extension right after the header), by which the output
// guard knows an earlier film of tickwave's.
constexpr char kFilmMark[] = "tickwave film";

// What changed since the last frame: the screen's content (text,
// colours, the cursor's place or shape, the mode), or only where its
// blinks stand. A key frame goes on a frame of new content only.
enum class FrameChange : uint8_t { Content, BlinksOnly };

struct FilmFormat {
  FilmContainer container = FilmContainer::Mp4;
  int width_px = 720;
  int height_px = 480;
  int fps = 30;
  uint32_t sample_rate_hz = 44100;  // of the samples given; the film's own may differ
};

// The encoder is an interface: its FFmpeg implementation lives in the
// film module (tickwave_film.so, see LoadFilmEncoder), which is loaded only
// when a run makes a film, so that FFmpeg's hundred and more libraries
// never slow the start of an ordinary run nor swell its memory.
class FilmEncoder {
 public:
  virtual ~FilmEncoder() = default;

  // Takes `file` (closed by Close or the destructor) and writes the
  // container's header; the reason when an encoder cannot start. Made
  // here, on the caller's side, from Start's plain answer: the module's
  // interface carries no type of the host's.
  Status Open(std::FILE* file, const FilmFormat& format) {
    std::string reason;
    if (!Start(file, format, reason)) return Error{reason};
    return {};
  }
  // The next frame (width_px x height_px, Rgb24), 1/fps after the last;
  // `change` says whether the screen's content changed or only its blinks.
  virtual void AddFrame(const render::Frame& frame, FrameChange change) = 0;
  // The last frame once more, 1/fps after it (a screen that did not
  // change costs no conversion).
  virtual void RepeatFrame() = 0;
  // The next samples, 16-bit mono, right after the last.
  virtual void AddSamples(const int16_t* samples, size_t count) = 0;
  // Drains the encoders, writes the trailer and closes the file; false
  // when anything failed on the way (error()).
  virtual bool Close() = 0;
  virtual bool is_open() const = 0;
  // The first failure ("No space left on device", ...); "" while none.
  virtual const std::string& error() const = 0;

 protected:
  // Open's work, in the module: false and `error` when an encoder cannot
  // start.
  virtual bool Start(std::FILE* file, const FilmFormat& format, std::string& error) = 0;
};

// The film module's encoder, or why the module cannot be loaded. The module is looked for where the
// program is (installed, P/bin/tickwave and P/lib/tickwave/tickwave_film.so; in the build tree,
// beside build/tickwave) and loaded only when it is as trusted as the
// program (trusted_module.h); the error names each place and why it was not.
Result<std::unique_ptr<FilmEncoder>> LoadFilmEncoder();

// For a program that is not tickwave (a test's own binary elsewhere):
// the module is looked for at `path` alone, held to the same rule.
void UseFilmModuleAt(const std::string& path);

// What the film module exports: a new encoder, which the caller deletes.
extern "C" FilmEncoder* TickwaveNewFilmEncoder();

}  // namespace host
