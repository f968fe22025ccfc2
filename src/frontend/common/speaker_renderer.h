// Renders the PC speaker's events as audio samples.
//
// The speaker cone follows one signal: port 61h bit 1 (speaker data) AND
// the output of timer channel 2, whose gate is port 61h bit 0 (with the gate
// low the timer output stays high, so bit 1 alone moves the cone: that is
// how a click is made). Every change of that level becomes a band-limited
// step: a windowed-sinc impulse, summed, so that a burst of flips of bit 1
// and a 19 Hz square wave both come out without aliasing. A DC blocker
// keeps a speaker left switched on from pushing the output off centre.
//
// Pure: events in, samples out; the same events always give the same
// samples. The output lags the events by kStepTaps / 2 samples.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/pcsim/speaker.h"

namespace host {

constexpr uint32_t kAudioSampleRateHz = 44100;

class SpeakerRenderer {
 public:
  static constexpr int kStepTaps = 16;
  static constexpr int kStepPhases = 64;

  explicit SpeakerRenderer(uint32_t sample_rate_hz = kAudioSampleRateHz);

  // Events in the order of their time stamps.
  void Add(const pcsim::SpeakerEvent& event);
  // Appends the samples up to simulated time `clocks` (timer clocks).
  void RenderUntil(uint64_t clocks, std::vector<int16_t>& out);
  // As RenderUntil, for a listener who hears only what is played: at most
  // `max_samples` are appended, and once the output has come to rest (every
  // step summed, no tone, the output at zero) the rest up to `clocks` is
  // silence and is skipped, not rendered. A long idle gap costs nothing.
  void RenderHeardUntil(uint64_t clocks, std::vector<int16_t>& out, size_t max_samples);
  // Moves the output to simulated time `clocks` without rendering what
  // lies before it (nobody hears it): the speaker's state goes on, and
  // what is rendered next starts from silence.
  void SkipUntil(uint64_t clocks);

  // How many samples have been rendered since the start (the page's sound
  // queue measures how far ahead of the machine it is by it).
  uint64_t samples_rendered() const { return next_sample_; }
  uint32_t sample_rate_hz() const { return sample_rate_hz_; }

 private:
  struct SamplePosition {
    uint64_t index;  // whole samples
    uint32_t phase;  // fraction of a sample, in kStepPhases
  };
  SamplePosition PositionOf(uint64_t clocks) const;
  // The speaker level (0, 1, or 0.5 for a tone above half the sample rate)
  // at `clocks` from the current state.
  float LevelAt(uint64_t clocks) const;
  // Moves through the timer's square-wave edges up to `clocks`.
  void AdvanceTo(uint64_t clocks);
  void SetLevel(uint64_t clocks, float level);
  bool SquareWaveRunning() const;
  // Renders `count` samples from next_sample_ on; stops early, once the
  // output is at rest, when `stop_at_rest`. Returns how many it rendered.
  size_t RenderSamples(size_t count, bool stop_at_rest, std::vector<int16_t>& out);
  uint32_t Divisor() const { return divisor_ == 0 ? 65536u : divisor_; }

  uint32_t sample_rate_hz_;
  std::vector<std::array<float, kStepTaps>> kernel_;  // per phase
  float dc_pole_;

  // Speaker and timer state.
  bool gate_ = false;
  bool data_ = false;
  uint8_t mode_ = 3;
  uint8_t access_ = 3;  // 1 low byte, 2 high byte, 3 low then high
  bool low_byte_next_ = true;
  uint16_t divisor_ = 0;
  bool counting_ = false;     // a count is loaded since the last command
  uint64_t phase_start_ = 0;  // clocks at which the square wave's period began
  uint64_t time_ = 0;         // clocks up to which the edges are taken
  float level_ = 0;

  // Differences of the output, from next_sample_ on; summed on output.
  std::vector<float> pending_;
  uint64_t next_sample_ = 0;
  float sum_ = 0;
  float dc_in_ = 0;
  float dc_out_ = 0;
};

}  // namespace host
