// Takes the speaker's events from the machine as the run goes, renders
// them, and hands the samples to the WAV file and the live sound, if any.
// It drops the events it has taken in every case, so that a long run does
// not hold them all.
#pragma once

#include <cstdint>
#include <vector>

#include "frontend/common/speaker_renderer.h"
#include "machine/pcsim/machine.h"

namespace host {

class AudioOutput;
class FilmWriter;
class WavWriter;

class SpeakerFeed : public pcsim::MachineObserver {
 public:
  SpeakerFeed(pcsim::Machine& machine, WavWriter* wav, AudioOutput* audio,
              FilmWriter* film = nullptr);

  // Every few milliseconds of simulated time: the machine's idle call
  // comes once a timer tick, too seldom for a live sound queue, so the
  // program's own accesses drive the feed as well.
  void OnIdle() override;
  void OnPortWrite(uint16_t port, uint16_t value, uint8_t width, uint64_t clocks) override;
  void OnInterrupt(uint8_t number, const ServiceRegisters& in, const ServiceRegisters& out,
                   uint64_t clocks) override;
  // Takes every event and renders up to the machine's time now.
  void Pump();
  // Whether anything takes the sound (a recording, or the live sound):
  // without, the feed need not watch the machine at all.
  bool renders() const;

 private:
  // Renders up to `until_clocks` for the recordings (and the sound, if on).
  void RenderAndHandOut(uint64_t until_clocks);

  pcsim::Machine& machine_;
  WavWriter* wav_;
  AudioOutput* audio_;
  FilmWriter* film_;
  SpeakerRenderer renderer_;
  std::vector<int16_t> samples_;
  uint64_t last_pump_clocks_ = 0;
};

}  // namespace host
