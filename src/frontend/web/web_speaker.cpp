#include "frontend/web/web_speaker.h"

#include "machine/pcsim/clock.h"
#include "machine/pcsim/speaker.h"

namespace web {
namespace {

// About 5 ms of simulated time between two pumps, as the Linux host.
constexpr uint64_t kPumpClocks = pcsim::kTimerHz / 200;

}  // namespace

WebSpeaker::WebSpeaker(pcsim::Machine& machine) : machine_(machine) {}

void WebSpeaker::OnIdle() {
  if (machine_.clock().clocks() - last_pump_clocks_ >= kPumpClocks) Pump();
}

void WebSpeaker::OnPortWrite(uint16_t, uint16_t, uint8_t, uint64_t) { OnIdle(); }

void WebSpeaker::OnInterrupt(uint8_t, const ServiceRegisters&, const ServiceRegisters&, uint64_t) {
  OnIdle();
}

void WebSpeaker::Pump() {
  const uint64_t now = machine_.clock().clocks();
  last_pump_clocks_ = now;
  pcsim::Speaker& speaker = machine_.speaker();
  for (const pcsim::SpeakerEvent& event : speaker.events()) renderer_.Add(event);
  renderer_.RenderUntil(now, samples_);
  // Every event so far is taken: all are stamped at or before now.
  speaker.DiscardBefore(now + 1);
  if (samples_.size() > kMaxKeptSamples) {
    samples_.erase(samples_.begin(), samples_.end() - kMaxKeptSamples / 2);
  }
}

void WebSpeaker::Take(std::vector<int16_t>& taken) {
  taken.swap(samples_);
  samples_.clear();
}

}  // namespace web
