/*
 * Drives a film encoder from simulated time: each event the machine reports makes CatchUp draw the
 * frames that have fallen due, while AddSamples passes on the sound. Prepare comes first and
 * starts the encoder on a stream in memory, Open then attaches the real file to it, and Close ends
 * the film. Picture and sound meet only in next_frame_ and samples_, which Close compares to make
 * both equally long. Encoder failures stay in the encoder's error(), which stops further drawing
 * and which status() reports.
 */
#include "frontend/linux/film/film_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "frontend/common/frame_capture.h"
#include "frontend/linux/film/film_mark.h"
#include "frontend/linux/launcher/launcher_options.h"
#include "frontend/linux/recordings/output_file.h"
#include "machine/pcsim/clock.h"

namespace host {

FilmWriter::FilmWriter(pcsim::Machine& machine, const FilmSettings& settings)
    : machine_(machine), settings_(settings) {}

FilmWriter::~FilmWriter() {
  // The duplicate made in Open is the writer's own; the encoder closes only its stream.
  if (film_fd_ >= 0) close(film_fd_);
}

const OutputKind kFilmRecording{"a film of tickwave", HasFilmMark};

Status FilmWriter::Prepare(const std::string& path, uint32_t sample_rate_hz) {
  const std::string shown = "--video=" + ShownArgument(path) + ": ";
  const std::optional<FilmContainer> container = FilmContainerOf(path);
  if (!container) {
    return Error{shown + "a film is .mp4 (H.264 and AAC), .webm (VP9 and Opus) or .gif (no sound)"};
  }
  FilmFormat format;
  format.container = *container;
  format.width_px = kFilmWidthPx * settings_.scale;
  format.height_px = kFilmHeightPx * settings_.scale;
  format.fps = settings_.fps;
  format.sample_rate_hz = sample_rate_hz;
  sample_rate_hz_ = sample_rate_hz;
  // The sample nearest the film's start is its first.
  samples_to_skip_ =
      (settings_.from_clocks * sample_rate_hz + pcsim::kTimerHz / 2) / pcsim::kTimerHz;
  Result<std::unique_ptr<FilmEncoder>> loaded = LoadFilmEncoder();
  if (!loaded) return Error{shown + loaded.error().message};
  encoder_ = std::move(*loaded);
  // The encoders start on a stream in memory: the output is not made yet.
  std::FILE* stream = nullptr;
  sink_ = DeferredStream::Make(stream);
  if (sink_ == nullptr) {
    encoder_.reset();
    return Error{shown + std::strerror(errno)};
  }
  if (const Status opened = encoder_->Open(stream, format); !opened) {
    encoder_.reset();
    // The stream belongs to the encoder just destroyed, so the pointer must not outlive it; null
    // also makes Open refuse.
    sink_ = nullptr;
    return Error{shown + opened.error().message};
  }
  path_ = path;
  return {};
}

Status FilmWriter::Open(std::FILE* file) {
  if (sink_ == nullptr) {
    std::fclose(file);
    return Error{"--video=" + ShownArgument(path_) + ": the film's encoders were not started"};
  }
  // A second descriptor of the same file, still usable once the encoder has closed the stream,
  // which Close needs to empty the file.
  film_fd_ = fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
  if (const Status attached = sink_->Attach(file); !attached) {
    return Error{"--video=" + ShownArgument(path_) +
                 ": cannot write the film's header: " + attached.error().message};
  }
  return {};
}

void FilmWriter::AddSamples(const std::vector<int16_t>& samples) {
  if (encoder_ == nullptr) return;
  size_t from = 0;
  if (samples_to_skip_ > 0) {
    // The skip may span several batches: with 1000 to skip and batches of 600, the first is
    // dropped whole and the second loses 400 and passes on 200.
    from = static_cast<size_t>(std::min<uint64_t>(samples_to_skip_, samples.size()));
    samples_to_skip_ -= from;
  }
  encoder_->AddSamples(samples.data() + from, samples.size() - from);
  samples_ += samples.size() - from;
}

uint64_t FilmWriter::FrameClocks(uint64_t frame) const {
  // Rounding up keeps a frame from being drawn before its instant: with a 100 Hz timer at 30 fps,
  // frame 1 falls at 3.33 and gives (100 + 29) / 30 = 4.
  return settings_.from_clocks + (frame * pcsim::kTimerHz + settings_.fps - 1) / settings_.fps;
}

void FilmWriter::AddFrameNow() {
  // Frame n's instant in units of 1/(timer rate x fps) second: exact.
  const uint64_t fps = static_cast<uint64_t>(settings_.fps);
  const uint64_t units = settings_.from_clocks * fps + next_frame_ * pcsim::kTimerHz;
  const render::ScreenState state =
      CaptureScreenState(machine_.video(), units, pcsim::kTimerHz * fps);
  // The blink phases are part of the state, so a blink alone is enough to need a new picture.
  if (have_frame_ && state == last_state_) {
    encoder_->RepeatFrame();
  } else {
    // The last state with the new blink phases equals the new state exactly when nothing but the
    // blinks changed.
    render::ScreenState blinked = last_state_;
    blinked.cursor_phase_on = state.cursor_phase_on;
    blinked.blink_phase_on = state.blink_phase_on;
    const FrameChange change =
        have_frame_ && state == blinked ? FrameChange::BlinksOnly : FrameChange::Content;
    if (have_frame_) {
      // frame_ must still hold the picture of last_state_ here, so the two change together and
      // scaling goes to a separate buffer.
      render::UpdateFrameToHeight(last_state_, state, kFilmHeightPx, frame_);
    } else {
      render::RenderFrameToHeight(state, kFilmHeightPx, frame_);
    }
    last_state_ = state;
    have_frame_ = true;
    if (settings_.scale > 1) {
      render::ScaleFrame(frame_, settings_.scale, scaled_);
      encoder_->AddFrame(scaled_, change);
    } else {
      encoder_->AddFrame(frame_, change);
    }
  }
  ++next_frame_;
}

void FilmWriter::CatchUp(uint64_t clocks, bool including_now) {
  if (!is_open() || !encoder_->error().empty()) return;
  // Several frames may be due at once; they share the screen's content, but each gets its own
  // blinks. Frame 0 is due at from_clocks, so nothing is drawn earlier.
  while (including_now ? FrameClocks(next_frame_) <= clocks : FrameClocks(next_frame_) < clocks) {
    AddFrameNow();
  }
}

void FilmWriter::OnInterrupt(uint8_t, const ServiceRegisters&, const ServiceRegisters&, uint64_t) {
  CatchUp(machine_.clock().clocks(), true);
}

void FilmWriter::OnPortWrite(uint16_t, uint16_t, uint8_t, uint64_t) {
  CatchUp(machine_.clock().clocks(), true);
}

void FilmWriter::OnKeyWait() { CatchUp(machine_.clock().clocks(), true); }

void FilmWriter::OnIdle() { CatchUp(machine_.clock().clocks(), true); }

Status FilmWriter::status() const {
  if (!late_start_.empty()) return Error{late_start_};
  if (encoder_ == nullptr || encoder_->error().empty()) return {};
  return Error{"could not write all of the film to " + ShownArgument(path_) + ": " +
               encoder_->error()};
}

Status FilmWriter::Close() {
  if (!is_open()) return status();
  const uint64_t end_clocks = machine_.clock().clocks();
  // A run ending exactly at the start still makes a film, from the held frames or the single one
  // below.
  if (end_clocks < settings_.from_clocks) {
    late_start_ = "--video-from=" + std::to_string(settings_.from_clocks / pcsim::kClocksPerTick) +
                  ": the run ended at tick " +
                  std::to_string(machine_.clock().ticks_since_start()) +
                  ", before the film's start; no film was written to " + ShownArgument(path_);
    // Closing comes before the truncation, since it may still write to the file.
    encoder_->Close();
    if (film_fd_ >= 0 && ftruncate(film_fd_, 0) != 0) late_start_ += " (its header is left)";
    return Error{late_start_};
  }
  // Every frame that begins before the end; then the last screen, held
  // (its blinks going on), or shown for one frame when no frame showed it.
  CatchUp(end_clocks, false);
  const uint64_t hold_frames = static_cast<uint64_t>(settings_.hold_s) * settings_.fps;
  if (hold_frames > 0) {
    // The machine's clock stands still here; next_frame_ alone moves the blinks on. A hold of 2 s
    // at 30 fps adds 60 frames.
    for (uint64_t frame = 0; frame < hold_frames && encoder_->error().empty(); ++frame) {
      AddFrameNow();
    }
  } else if (!have_frame_) {
    AddFrameNow();
  } else {
    // Without a hold, one more frame is due only if the content changed after the last one; the
    // phases captured at time 0 mean nothing and are overwritten before comparing.
    render::ScreenState last = CaptureScreenState(machine_.video(), 0);
    last.cursor_phase_on = last_state_.cursor_phase_on;
    last.blink_phase_on = last_state_.blink_phase_on;
    if (!(last == last_state_)) AddFrameNow();
  }
  // Silence to the end of the last frame, so that sound and picture end
  // together.
  const uint64_t film_samples = (next_frame_ * sample_rate_hz_ + settings_.fps / 2) / settings_.fps;
  // At 44100 Hz and 30 fps, 90 frames need 132300 samples, so 130000 get 2300 zeros; longer sound
  // is not cut.
  if (samples_ < film_samples) {
    const std::vector<int16_t> silence(static_cast<size_t>(film_samples - samples_), 0);
    encoder_->AddSamples(silence.data(), silence.size());
    samples_ = film_samples;
  }
  encoder_->Close();  // false exactly when its error() is set
  return status();
}

}  // namespace host
