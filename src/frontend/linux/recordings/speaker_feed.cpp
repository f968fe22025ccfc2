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
// The longest stretch rendered in one piece for a recording.
constexpr uint64_t kPieceClocks = pcsim::kTimerHz;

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

bool SpeakerFeed::renders() const {
  return (wav_ != nullptr && wav_->is_open()) || (film_ != nullptr && film_->is_open()) ||
         (audio_ != nullptr && audio_->is_open());
}

void SpeakerFeed::Pump() {
  const uint64_t now = machine_.clock().clocks();
  const uint64_t from = last_pump_clocks_;
  last_pump_clocks_ = now;
  pcsim::Speaker& speaker = machine_.speaker();
  const bool recording =
      (wav_ != nullptr && wav_->is_open()) || (film_ != nullptr && film_->is_open());
  const bool listening = audio_ != nullptr && audio_->is_open();
  if (recording || listening) {
    for (const pcsim::SpeakerEvent& event : speaker.events()) renderer_.Add(event);
  }
  if (recording) {
    // A second at a time, so that a long idle gap never holds all of its
    // samples at once; the samples are the same as in one piece.
    for (uint64_t until = from + kPieceClocks; until < now; until += kPieceClocks) {
      RenderAndHandOut(until);
    }
    RenderAndHandOut(now);
  } else if (listening && audio_->playing()) {
    // Only what the device will play: a long idle gap is silence.
    samples_.clear();
    renderer_.RenderHeardUntil(now, samples_, audio_->max_queued_samples());
    audio_->Queue(samples_);
  } else if (listening) {
    renderer_.SkipUntil(now);  // the device is not open yet: nowhere to play
  }
  // Every event so far is taken: all are stamped at or before now.
  speaker.DiscardBefore(now + 1);
}

void SpeakerFeed::RenderAndHandOut(uint64_t until_clocks) {
  samples_.clear();
  renderer_.RenderUntil(until_clocks, samples_);
  if (wav_ != nullptr) wav_->Write(samples_);
  if (audio_ != nullptr) audio_->Queue(samples_);
  if (film_ != nullptr) film_->AddSamples(samples_);
}

}  // namespace host
