// --video=FILE: the run as a film, the PC's picture at a constant frame
// rate and the speaker's sound, both in simulated time. Frame n shows the
// screen at n/fps seconds after the film's start (the run's start, or
// --video-from's tick): each time the machine reports (every service
// call, port write, timer tick and key wait), the frames whose instant
// has come are drawn from the screen as it is, so a frame is never later
// than the screen it shows by more than one call. The sound is the
// samples --wav records from the same instant on, so a click falls on the
// frame where its character appears. After the run the last screen is
// held (--hold) with silence, so that a screen the program shows just
// before it ends (the farewell's "Bye!") is seen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/common/render/frame_renderer.h"
#include "frontend/linux/film/deferred_stream.h"
#include "frontend/linux/film/film_encoder.h"
#include "frontend/linux/recordings/output_file.h"
#include "machine/pcsim/machine.h"

namespace host {

constexpr int kFilmWidthPx = 720;
constexpr int kFilmHeightPx = 480;  // a 400-line mode is stretched to it
constexpr int kMaxFilmFps = 70;
constexpr int kMaxFilmScale = 4;
constexpr int kMaxFilmHold_s = 60;

// How a film is made, from the launcher's options.
struct FilmSettings {
  int fps = 30;
  int scale = 1;             // every pixel repeated, 1 to kMaxFilmScale times
  int hold_s = 2;            // the last screen held this long after the run
  uint64_t from_clocks = 0;  // simulated time of the first frame
};

// A film of tickwave's, known by the mark its container's metadata holds
// near the start of the file.
extern const OutputKind kFilmRecording;

class FilmWriter : public pcsim::MachineObserver {
 public:
  FilmWriter(pcsim::Machine& machine, const FilmSettings& settings);
  ~FilmWriter() override;
  FilmWriter(const FilmWriter&) = delete;
  FilmWriter& operator=(const FilmWriter&) = delete;

  // Loads the film module and starts the encoders for a film at `path`
  // (its container by the path's extension, which the launcher has checked
  // with FilmContainerOf), before the file is made: what they write waits
  // in memory. The whole message when they cannot start.
  Status Prepare(const std::string& path, uint32_t sample_rate_hz);
  // After Prepare: the film goes to `file`, the output guard's stream, its
  // header at once. The writer owns `file` from here on, also when it
  // fails (the whole message).
  Status Open(std::FILE* file);
  // The speaker's next samples.
  void AddSamples(const std::vector<int16_t>& samples);
  // The frames up to the machine's time now (the end of the run), the
  // last screen held, then the encoders drained and the file closed; the
  // whole message when anything failed (status()). A run that ended
  // before the film's start leaves the file empty, for the output guard
  // to remove, and says so.
  Status Close();
  bool is_open() const { return encoder_ != nullptr && encoder_->is_open(); }
  // The first failure so far, as Close would report it.
  Status status() const;
  uint64_t frames() const { return next_frame_; }

  void OnInterrupt(uint8_t number, const ServiceRegisters& in, const ServiceRegisters& out,
                   uint64_t clocks) override;
  void OnPortWrite(uint16_t port, uint16_t value, uint8_t width, uint64_t clocks) override;
  void OnKeyWait() override;
  void OnIdle() override;

 private:
  // Simulated time of frame n, in timer clocks (rounded up).
  uint64_t FrameClocks(uint64_t frame) const;
  // Draws every frame whose instant is at or before `clocks`
  // (`including_now`) or before it.
  void CatchUp(uint64_t clocks, bool including_now);
  // The next frame, of the screen as it is now, its blinks as they stand
  // at the frame's own instant (counted exactly, not rounded to a clock).
  void AddFrameNow();

  pcsim::Machine& machine_;
  FilmSettings settings_;
  uint64_t samples_to_skip_ = 0;  // the run's samples before the film's start
  uint64_t samples_ = 0;          // the film's samples so far
  uint32_t sample_rate_hz_ = 0;
  std::unique_ptr<FilmEncoder> encoder_;  // loaded by Prepare
  DeferredStream* sink_ = nullptr;        // the encoder's stream, which it closes
  std::string path_;
  uint64_t next_frame_ = 0;
  std::string late_start_;  // the error of a film that starts after the run's end
  int film_fd_ = -1;        // the film's file, to empty it when it never started
  render::ScreenState last_state_;
  bool have_frame_ = false;
  render::Frame frame_;
  render::Frame scaled_;  // frame_ with every pixel repeated, at a scale above 1
};

}  // namespace host
