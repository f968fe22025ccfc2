#include "frontend/linux/film/film_writer.h"

#include <cerrno>
#include <cstring>

#include "frontend/common/frame_capture.h"
#include "frontend/linux/film/film_mark.h"
#include "frontend/linux/launcher/launcher_options.h"
#include "frontend/linux/recordings/output_file.h"
#include "machine/pcsim/clock.h"

namespace host {

FilmWriter::FilmWriter(pcsim::Machine& machine, int fps) : machine_(machine), fps_(fps) {}

const OutputKind kFilmRecording{"a film of tickwave", HasFilmMark};

bool FilmWriter::Prepare(const std::string& path, uint32_t sample_rate_hz, std::string& error) {
  const std::optional<FilmContainer> container = FilmContainerOf(path);
  if (!container) {
    error = "--video=" + ShownArgument(path) +
            ": a film is .mp4 (H.264 and AAC) or .webm (VP9 and Opus)";
    return false;
  }
  std::string reason;
  FilmFormat format;
  format.container = *container;
  format.width_px = kFilmWidthPx;
  format.height_px = kFilmHeightPx;
  format.fps = fps_;
  format.sample_rate_hz = sample_rate_hz;
  encoder_ = LoadFilmEncoder(reason);
  if (encoder_ == nullptr) {
    error = "--video=" + ShownArgument(path) + ": " + reason;
    return false;
  }
  // The encoders start on a stream in memory: the output is not made yet.
  std::FILE* stream = nullptr;
  sink_ = DeferredStream::Make(stream);
  if (sink_ == nullptr) {
    encoder_.reset();
    error = "--video=" + ShownArgument(path) + ": " + std::strerror(errno);
    return false;
  }
  if (!encoder_->Open(stream, format, reason)) {
    encoder_.reset();
    sink_ = nullptr;
    error = "--video=" + ShownArgument(path) + ": " + reason;
    return false;
  }
  path_ = path;
  return true;
}

bool FilmWriter::Open(std::FILE* file, std::string& error) {
  std::string reason;
  if (sink_ == nullptr) {
    std::fclose(file);
    error = "--video=" + ShownArgument(path_) + ": the film's encoders were not started";
    return false;
  }
  if (!sink_->Attach(file, reason)) {
    error = "--video=" + ShownArgument(path_) + ": cannot write the film's header: " + reason;
    return false;
  }
  return true;
}

void FilmWriter::AddSamples(const std::vector<int16_t>& samples) {
  if (encoder_ != nullptr) encoder_->AddSamples(samples.data(), samples.size());
}

uint64_t FilmWriter::FrameClocks(uint64_t frame) const {
  return (frame * pcsim::kTimerHz + fps_ - 1) / fps_;
}

void FilmWriter::AddFrameNow() {
  const uint64_t microseconds = next_frame_ * 1000000 / fps_;
  const render::ScreenState state = CaptureScreenState(machine_.video(), microseconds);
  if (have_frame_ && state == last_state_) {
    encoder_->RepeatFrame();
  } else {
    if (have_frame_) {
      render::UpdateFrameToHeight(last_state_, state, kFilmHeightPx, frame_);
    } else {
      render::RenderFrameToHeight(state, kFilmHeightPx, frame_);
    }
    last_state_ = state;
    have_frame_ = true;
    encoder_->AddFrame(frame_);
  }
  ++next_frame_;
}

void FilmWriter::CatchUp(uint64_t clocks, bool including_now) {
  if (!is_open() || !encoder_->error().empty()) return;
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

bool FilmWriter::Close() {
  if (!is_open()) return error().empty();
  // The film lasts as long as the run, to within a frame: every frame
  // that begins before the end.
  CatchUp(machine_.clock().clocks(), false);
  return encoder_->Close();
}

}  // namespace host
