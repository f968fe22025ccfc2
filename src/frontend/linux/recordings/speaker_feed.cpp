#include "frontend/linux/recordings/speaker_feed.h"

#include "frontend/linux/film/film_writer.h"
#include "frontend/linux/live/audio_output.h"
#include "frontend/linux/recordings/wav_writer.h"
#include "machine/pcsim/clock.h"
#include "machine/pcsim/speaker.h"

namespace host {
namespace {

// About 5 ms of simulated time between two pumps.
constexpr uint64_t kPumpClocks = pcsim::kTimerHz / 200;

}  // namespace

SpeakerFeed::SpeakerFeed(pcsim::Machine& machine, WavWriter* wav, AudioOutput* audio,
                         FilmWriter* film)
    : machine_(machine), wav_(wav), audio_(audio), film_(film) {}

void SpeakerFeed::OnIdle() {
  if (machine_.clock().clocks() - last_pump_clocks_ >= kPumpClocks) Pump();
}

void SpeakerFeed::OnPortWrite(uint16_t, uint16_t, uint8_t, uint64_t clocks) {
  if (clocks - last_pump_clocks_ >= kPumpClocks) Pump();
}

void SpeakerFeed::OnInterrupt(uint8_t, const ServiceRegisters&, const ServiceRegisters&, uint64_t) {
  OnIdle();
}

void SpeakerFeed::Pump() {
  const uint64_t now = machine_.clock().clocks();
  last_pump_clocks_ = now;
  pcsim::Speaker& speaker = machine_.speaker();
  const bool rendering = (wav_ != nullptr && wav_->is_open()) ||
                         (audio_ != nullptr && audio_->is_open()) ||
                         (film_ != nullptr && film_->is_open());
  if (rendering) {
    for (const pcsim::SpeakerEvent& event : speaker.events()) renderer_.Add(event);
    samples_.clear();
    renderer_.RenderUntil(now, samples_);
    if (wav_ != nullptr) wav_->Write(samples_);
    if (audio_ != nullptr) audio_->Queue(samples_);
    if (film_ != nullptr) film_->AddSamples(samples_);
  }
  // Every event so far is taken: all are stamped at or before now.
  speaker.DiscardBefore(now + 1);
}

}  // namespace host
