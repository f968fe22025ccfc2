#include "frontend/common/speaker_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace host {
namespace {

constexpr uint64_t kSecond = 1193180;
constexpr uint64_t kMs = kSecond / 1000;

using Events = std::vector<pcsim::SpeakerEvent>;

// The viewer's click: 400 flips of port 61h bit 1, some 25 us apart.
void AddClickBurst(Events& events, uint64_t start) {
  uint8_t value = 0x00;
  for (int i = 0; i < 400; ++i) {
    value ^= 0x02;
    events.push_back({start + static_cast<uint64_t>(i) * 30, 0x61, value});
  }
}

void AddTone(Events& events, uint64_t start, uint64_t length, uint16_t divisor,
             uint8_t port61 = 0x03) {
  events.push_back({start, 0x43, 0xB6});
  events.push_back({start, 0x42, static_cast<uint8_t>(divisor & 0xFF)});
  events.push_back({start, 0x42, static_cast<uint8_t>(divisor >> 8)});
  events.push_back({start, 0x61, port61});
  events.push_back({start + length, 0x61, 0x00});
}

std::vector<int16_t> Render(const Events& events, uint64_t until, uint64_t chunk = 0) {
  SpeakerRenderer renderer;
  std::vector<int16_t> samples;
  size_t next = 0;
  if (chunk == 0) chunk = until;
  for (uint64_t t = chunk;; t += chunk) {
    const uint64_t end = std::min(t, until);
    while (next < events.size() && events[next].clocks <= end) renderer.Add(events[next++]);
    renderer.RenderUntil(end, samples);
    if (end == until) break;
  }
  return samples;
}

size_t SampleAt(uint64_t clocks) { return static_cast<size_t>(clocks * 44100 / kSecond); }

int Peak(const std::vector<int16_t>& samples, size_t from, size_t to) {
  int peak = 0;
  for (size_t i = from; i < std::min(to, samples.size()); ++i) {
    peak = std::max(peak, std::abs(int{samples[i]}));
  }
  return peak;
}

TEST(SpeakerRenderer, ClickBurstIsHeardWhereItHappens) {
  Events events;
  AddClickBurst(events, kSecond);
  const auto samples = Render(events, 2 * kSecond);
  EXPECT_EQ(samples.size(), SampleAt(2 * kSecond) + 1);
  EXPECT_EQ(Peak(samples, 0, SampleAt(kSecond)), 0);  // silence before
  EXPECT_GT(Peak(samples, SampleAt(kSecond), SampleAt(kSecond + 12 * kMs)), 3000);
  // The cone settles again afterwards.
  EXPECT_LT(Peak(samples, SampleAt(kSecond + 400 * kMs), samples.size()), 30);
}

TEST(SpeakerRenderer, SilentWhileGateAndDataAreOff) {
  Events events;
  AddTone(events, 100 * kMs, 500 * kMs, 1193, /*port61=*/0x00);  // timer runs, speaker off
  AddTone(events, 700 * kMs, 200 * kMs, 1193, /*port61=*/0x01);  // gate on, data off
  const auto samples = Render(events, kSecond);
  EXPECT_EQ(Peak(samples, 0, samples.size()), 0);
}

// A tone no sample can follow (119 kHz) moves the cone as its average: half
// the step of the cone pushed out and held (data on, the timer's gate off).
TEST(SpeakerRenderer, ToneAboveHalfTheSampleRateIsHeardAsItsAverage) {
  Events tone;
  AddTone(tone, 100 * kMs, 200 * kMs, 10);
  Events held;
  AddTone(held, 100 * kMs, 200 * kMs, 10, /*port61=*/0x02);
  const int tone_peak = Peak(Render(tone, 400 * kMs), 0, SampleAt(200 * kMs));
  const int held_peak = Peak(Render(held, 400 * kMs), 0, SampleAt(200 * kMs));
  ASSERT_GT(held_peak, 3000);
  EXPECT_NEAR(tone_peak, held_peak / 2, held_peak / 10);
}

TEST(SpeakerRenderer, ToneHasTheTimersPitch) {
  Events events;
  AddTone(events, 0, kSecond, 1193);  // 1000.15 Hz
  const auto samples = Render(events, kSecond);
  // Over the 0.8 s after the DC blocker has settled: two crossings a period.
  int crossings = 0;
  for (size_t i = SampleAt(100 * kMs) + 1; i < SampleAt(900 * kMs); ++i) {
    if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
  }
  EXPECT_NEAR(crossings, 1600, 2);
}

TEST(SpeakerRenderer, LineFeedBeepAt19HzIsHeard) {
  Events events;
  AddTone(events, 100 * kMs, 30 * kMs, 62798);  // divisor of 19 Hz, for 30 ms
  const auto samples = Render(events, 400 * kMs);
  EXPECT_EQ(Peak(samples, 0, SampleAt(100 * kMs)), 0);
  EXPECT_GT(Peak(samples, SampleAt(100 * kMs), SampleAt(140 * kMs)), 3000);
}

TEST(SpeakerRenderer, SameEventsSameSamplesInAnyChunks) {
  Events events;
  AddClickBurst(events, 10 * kMs);
  AddTone(events, 50 * kMs, 30 * kMs, 62798);
  AddClickBurst(events, 90 * kMs);
  const auto whole = Render(events, 300 * kMs);
  EXPECT_EQ(Render(events, 300 * kMs), whole);
  EXPECT_EQ(Render(events, 300 * kMs, 997), whole);
  EXPECT_EQ(Render(events, 300 * kMs, 5 * kMs), whole);
}

}  // namespace
}  // namespace host
