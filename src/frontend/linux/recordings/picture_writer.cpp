/*
 * Keeps one screen of a run and writes it as a PNG at the end. The machine's callbacks all lead to
 * TakeIfDue, which captures the screen state once, at the first callback at or after the wanted
 * tick; drawing, scaling and encoding wait for Close. Open has to hand over the stream first,
 * since without one neither capturing nor closing does anything.
 */
#include "frontend/linux/recordings/picture_writer.h"

#include "frontend/common/frame_capture.h"
#include "frontend/common/render/frame_renderer.h"
#include "frontend/linux/recordings/output_file.h"
#include "frontend/linux/recordings/png_file.h"
#include "machine/pcsim/clock.h"

namespace host {
namespace {

// The mark is the tEXt chunk right after the header chunk, as EncodePng
// writes it: the chunks parsed, their lengths and CRCs checked.
bool HasPictureMark(int fd) { return PngHasMark(HeadOf(fd, kPngMarkHeadBytes)); }

}  // namespace

const OutputKind kPictureRecording{"a picture of tickwave", HasPictureMark};

PictureWriter::PictureWriter(pcsim::Machine& machine, std::optional<uint64_t> tick, int scale)
    : machine_(machine), tick_(tick), scale_(scale) {}

PictureWriter::~PictureWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

void PictureWriter::Open(std::FILE* file, const std::string& path) {
  file_ = file;
  path_ = path;
}

void PictureWriter::TakeIfDue() {
  if (file_ == nullptr || !tick_ || taken_) return;
  const uint64_t tick_clocks = *tick_ * pcsim::kClocksPerTick;
  if (machine_.clock().clocks() < tick_clocks) return;
  // The callback may come later than the tick, so the capture gets the tick's own time: for tick
  // 10 that is 10 * kClocksPerTick, whatever the clock says by now.
  taken_ = CaptureScreenState(machine_.video(), tick_clocks, pcsim::kTimerHz);
}

void PictureWriter::OnInterrupt(uint8_t, const ServiceRegisters&, const ServiceRegisters&,
                                uint64_t) {
  TakeIfDue();
}

void PictureWriter::OnPortWrite(uint16_t, uint16_t, uint8_t, uint64_t) { TakeIfDue(); }

void PictureWriter::OnKeyWait() { TakeIfDue(); }

void PictureWriter::OnIdle() { TakeIfDue(); }

Status PictureWriter::Close() {
  if (file_ == nullptr) return {};
  std::FILE* file = file_;
  // Cleared before any return, so the destructor cannot close the stream again and a second
  // Close() returns success at once.
  file_ = nullptr;
  if (tick_ && !taken_) {
    std::fclose(file);
    return Error{"--png-at=" + std::to_string(*tick_) + ": the run ended at tick " +
                 std::to_string(machine_.clock().ticks_since_start()) +
                 ", before it; no picture was taken for " + path_};
  }
  if (!taken_) {
    taken_ = CaptureScreenState(machine_.video(), machine_.clock().clocks(), pcsim::kTimerHz);
  }
  render::Frame frame = render::RenderFrame(*taken_);
  if (scale_ > 1) {
    render::Frame scaled;
    render::ScaleFrame(frame, scale_, scaled);
    frame = std::move(scaled);
  }
  const std::vector<uint8_t> png = EncodePng(frame);
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  // fclose stands first so that the stream is closed after a short write too; its failure counts
  // because buffered bytes may be written only then.
  if (std::fclose(file) != 0 || !written) {
    return Error{"could not write all of the picture to " + path_};
  }
  return {};
}

}  // namespace host
