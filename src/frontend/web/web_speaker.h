// The speaker for the page: the machine's speaker events rendered by the
// same renderer as the WAV file and the Linux sound card, and kept as
// samples until the page takes them for Web Audio.
#pragma once

#include <cstdint>
#include <vector>

#include "frontend/common/speaker_renderer.h"
#include "machine/pcsim/machine.h"

namespace web {

class WebSpeaker : public pcsim::MachineObserver {
 public:
  explicit WebSpeaker(pcsim::Machine& machine);

  // The machine's idle call comes once a timer tick; the program's own
  // accesses drive the rendering too, every few milliseconds.
  void OnIdle() override;
  void OnPortWrite(uint16_t port, uint16_t value, uint8_t width, uint64_t clocks) override;
  void OnInterrupt(uint8_t number, const ServiceRegisters& in, const ServiceRegisters& out,
                   uint64_t clocks) override;
  // Renders every event up to the machine's time now.
  void Pump();

  // Moves the samples rendered so far into `taken` (replacing what it
  // held). A page that takes none keeps only the last kMaxKeptSamples or
  // fewer, dropping the oldest half at a time.
  void Take(std::vector<int16_t>& taken);
  uint64_t samples_rendered() const { return renderer_.samples_rendered(); }

  // Ten seconds: a page whose sound has not started yet drops the rest.
  static constexpr size_t kMaxKeptSamples = 10 * host::kAudioSampleRateHz;

 private:
  pcsim::Machine& machine_;
  host::SpeakerRenderer renderer_;
  std::vector<int16_t> samples_;
  uint64_t last_pump_clocks_ = 0;
};

}  // namespace web
