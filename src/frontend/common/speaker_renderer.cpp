#include "frontend/common/speaker_renderer.h"

#include <algorithm>
#include <cmath>

#include "machine/pcsim/settings.h"

namespace host {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Pass band of the steps, as a fraction of the sample rate: just below half.
constexpr double kCutoff = 0.45;
// The DC blocker's corner: low enough to keep the 19 Hz line-feed beep.
constexpr double kDcCornerHz = 5.0;
constexpr float kVolume = 0.4f;

}  // namespace

SpeakerRenderer::SpeakerRenderer(uint32_t sample_rate_hz)
    : sample_rate_hz_(sample_rate_hz), kernel_(kStepPhases) {
  // Each phase: a Blackman-windowed sinc centred kStepTaps/2 samples after
  // the step, normalised to sum 1 so that the summed step lands exactly.
  for (int phase = 0; phase < kStepPhases; ++phase) {
    const double frac = static_cast<double>(phase) / kStepPhases;
    double total = 0;
    std::array<double, kStepTaps> taps{};
    for (int k = 0; k < kStepTaps; ++k) {
      const double x = k + 1 - frac - kStepTaps / 2.0;
      const double arg = 2 * kCutoff * x;
      const double sinc = arg == 0 ? 1.0 : std::sin(kPi * arg) / (kPi * arg);
      const double w = (x + kStepTaps / 2.0) / kStepTaps;  // 0..1 across the window
      const double window = 0.42 - 0.5 * std::cos(2 * kPi * w) + 0.08 * std::cos(4 * kPi * w);
      taps[k] = sinc * window;
      total += taps[k];
    }
    for (int k = 0; k < kStepTaps; ++k) kernel_[phase][k] = static_cast<float>(taps[k] / total);
  }
  dc_pole_ = static_cast<float>(1.0 - 2 * kPi * kDcCornerHz / sample_rate_hz_);
}

SpeakerRenderer::SamplePosition SpeakerRenderer::PositionOf(uint64_t clocks) const {
  // Integer arithmetic throughout, so that long runs keep their precision.
  const uint64_t seconds = clocks / pcsim::kTimerHz;
  const uint64_t rest = (clocks % pcsim::kTimerHz) * sample_rate_hz_;
  const uint64_t index = seconds * sample_rate_hz_ + rest / pcsim::kTimerHz;
  const uint64_t fraction = rest % pcsim::kTimerHz;
  return {index, static_cast<uint32_t>(fraction * kStepPhases / pcsim::kTimerHz)};
}

bool SpeakerRenderer::SquareWaveRunning() const {
  return data_ && gate_ && counting_ && mode_ == 3;
}

float SpeakerRenderer::LevelAt(uint64_t clocks) const {
  if (!data_) return 0;
  if (!SquareWaveRunning()) return 1;  // timer output held high
  const uint64_t divisor = Divisor();
  // A tone above half the sample rate is heard as its average.
  if (divisor * 2 * sample_rate_hz_ < 2 * pcsim::kTimerHz) return 0.5f;
  const uint64_t into_period = (clocks - phase_start_) % divisor;
  return into_period < (divisor + 1) / 2 ? 1.0f : 0.0f;
}

void SpeakerRenderer::AdvanceTo(uint64_t clocks) {
  if (clocks <= time_) return;
  if (SquareWaveRunning() && level_ != 0.5f) {
    const uint64_t divisor = Divisor();
    const uint64_t high = (divisor + 1) / 2;
    for (;;) {
      const uint64_t into_period = (time_ - phase_start_) % divisor;
      const uint64_t edge =
          time_ + (into_period < high ? high - into_period : divisor - into_period);
      if (edge > clocks) break;
      time_ = edge;
      SetLevel(edge, LevelAt(edge));
    }
  }
  time_ = clocks;
}

void SpeakerRenderer::SetLevel(uint64_t clocks, float level) {
  if (level == level_) return;
  const float delta = level - level_;
  level_ = level;
  SamplePosition at = PositionOf(clocks);
  if (at.index + 1 < next_sample_) at = {next_sample_ - 1, 0};  // late: as soon as possible
  const size_t first = static_cast<size_t>(at.index + 1 - next_sample_);
  if (pending_.size() < first + kStepTaps) pending_.resize(first + kStepTaps, 0.0f);
  const auto& taps = kernel_[at.phase];
  for (int k = 0; k < kStepTaps; ++k) pending_[first + k] += delta * taps[k];
}

void SpeakerRenderer::Add(const pcsim::SpeakerEvent& event) {
  AdvanceTo(event.clocks);
  const uint64_t now = std::max(event.clocks, time_);
  switch (event.port) {
    case 0x43: {
      // Mode/command: only channel 2 matters; a latch command (access 0)
      // changes nothing that is heard.
      if ((event.value >> 6) != 2) break;
      const uint8_t access = (event.value >> 4) & 3;
      if (access == 0) break;
      access_ = access;
      mode_ = (event.value >> 1) & 7;
      if (mode_ >= 6) mode_ -= 4;  // 6 and 7 are aliases of 2 and 3
      low_byte_next_ = true;
      counting_ = false;  // output high until a count is loaded
      break;
    }
    case 0x42: {
      bool complete = true;
      if (access_ == 1) {
        divisor_ = event.value;
      } else if (access_ == 2) {
        divisor_ = static_cast<uint16_t>(event.value << 8);
      } else if (low_byte_next_) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0xFF00) | event.value);
        low_byte_next_ = false;
        complete = false;
      } else {
        divisor_ = static_cast<uint16_t>((divisor_ & 0x00FF) | (event.value << 8));
        low_byte_next_ = true;
      }
      if (complete) {
        counting_ = true;
        phase_start_ = now;
      }
      break;
    }
    case 0x61: {
      const bool gate = event.value & 0x01;
      if (gate && !gate_) phase_start_ = now;  // a rising gate reloads the count
      gate_ = gate;
      data_ = event.value & 0x02;
      break;
    }
    default: break;
  }
  SetLevel(now, LevelAt(now));
}

void SpeakerRenderer::RenderUntil(uint64_t clocks, std::vector<int16_t>& out) {
  AdvanceTo(clocks);
  // A step at or after `clocks` reaches only samples after this one.
  const uint64_t end = PositionOf(clocks).index + 1;
  if (end <= next_sample_) return;
  RenderSamples(static_cast<size_t>(end - next_sample_), false, out);
}

void SpeakerRenderer::RenderHeardUntil(uint64_t clocks, std::vector<int16_t>& out,
                                       size_t max_samples) {
  const uint64_t end = PositionOf(clocks).index + 1;
  if (end <= next_sample_) {
    AdvanceTo(clocks);
    return;
  }
  uint64_t count = end - next_sample_;
  if (count > max_samples) {
    // More than the listener takes: the start of the span is played (a
    // click's tail), the rest is left out. The edges are taken only up to
    // the last sample played, so that a tone left on costs no more.
    count = max_samples;
    const uint64_t last = next_sample_ + count - 1;
    const uint64_t rate = sample_rate_hz_;
    AdvanceTo((last * pcsim::kTimerHz + rate - 1) / rate);
  } else {
    AdvanceTo(clocks);
  }
  const size_t rendered = RenderSamples(static_cast<size_t>(count), true, out);
  if (rendered < count || next_sample_ < end) SkipUntil(clocks);
}

void SpeakerRenderer::SkipUntil(uint64_t clocks) {
  const uint64_t end = PositionOf(clocks).index + 1;
  if (clocks > time_) {
    time_ = clocks;
    level_ = LevelAt(clocks);
  }
  if (end <= next_sample_) return;
  // The steps not heard are summed at once; the DC blocker starts again
  // from the sum, so nothing jumps.
  for (const float difference : pending_) sum_ += difference;
  pending_.clear();
  dc_in_ = sum_;
  dc_out_ = 0;
  next_sample_ = end;
}

size_t SpeakerRenderer::RenderSamples(size_t count, bool stop_at_rest, std::vector<int16_t>& out) {
  out.reserve(out.size() + count);
  // Past the pending differences the sum holds still; with no tone, the
  // DC blocker's output then only decays, and once it rounds to zero
  // every sample up to the next step is zero: at rest.
  const bool tone = SquareWaveRunning() && level_ != 0.5f;
  constexpr float kRestLevel = 0.5f / (kVolume * 32767.0f);
  size_t n = 0;
  for (; n < count; ++n) {
    if (n < pending_.size()) {
      sum_ += pending_[n];
    } else if (stop_at_rest && !tone && std::fabs(dc_out_) < kRestLevel) {
      break;
    }
    // One-pole DC blocker: y = x - x[-1] + pole * y[-1].
    dc_out_ = sum_ - dc_in_ + dc_pole_ * dc_out_;
    dc_in_ = sum_;
    if (std::fabs(dc_out_) < 1e-20f) dc_out_ = 0;  // no denormals in long silences
    const float scaled = std::clamp(dc_out_ * kVolume, -1.0f, 1.0f) * 32767.0f;
    out.push_back(static_cast<int16_t>(std::lround(scaled)));
  }
  // Differences past the last one pending are zero: never stored.
  pending_.erase(pending_.begin(),
                 pending_.begin() + static_cast<std::ptrdiff_t>(std::min(n, pending_.size())));
  next_sample_ += n;
  return n;
}

}  // namespace host
