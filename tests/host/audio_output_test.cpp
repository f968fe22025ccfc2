// The live sound's queue is held near its lead by leaving out quiet
// samples, never a click.
#include "frontend/linux/live/audio_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace host {
namespace {

constexpr uint32_t kRateHz = 44100;
constexpr size_t SamplesOfMs(uint32_t ms) { return size_t{ms} * kRateHz / 1000; }

TEST(QuietSamplesToSkip, OnlyAQueueBehindTheTextLosesQuietSamplesDownToTheLead) {
  const std::vector<int16_t> quiet(SamplesOfMs(200), 3);  // the speaker at rest
  EXPECT_EQ(QuietSamplesToSkip(kAudioLeadMs, quiet, kRateHz), 0u);
  EXPECT_EQ(QuietSamplesToSkip(kAudioMaxLagMs, quiet, kRateHz), 0u);
  EXPECT_EQ(QuietSamplesToSkip(kAudioLeadMs + 80, quiet, kRateHz), SamplesOfMs(80));
  // More behind than the chunk holds: all of it.
  EXPECT_EQ(QuietSamplesToSkip(250, quiet, kRateHz), quiet.size());
}

TEST(QuietSamplesToSkip, StopsAtTheFirstSoundSoNoClickIsLost) {
  std::vector<int16_t> chunk(SamplesOfMs(55), -20);
  chunk[100] = 9000;  // a click's first step
  EXPECT_EQ(QuietSamplesToSkip(250, chunk, kRateHz), 100u);
  chunk[0] = -9000;
  EXPECT_EQ(QuietSamplesToSkip(250, chunk, kRateHz), 0u);
}

// Without a sound device (SDL's dummy driver is none) the run goes on
// silent, and the notice names the option that asks for that; opened in
// the background, the notice comes when the opening is finished.
TEST(AudioOutput, NoDeviceNoticeNamesTheOptionThatSilencesIt) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  AudioOutput in_front;
  std::string notice;
  EXPECT_FALSE(in_front.Open(kRateHz, notice));
  EXPECT_NE(notice.find("no sound"), std::string::npos) << notice;
  EXPECT_NE(notice.find("--audio=off"), std::string::npos) << notice;

  AudioOutput behind;
  behind.OpenInBackground(kRateHz);
  behind.Queue(std::vector<int16_t>(64, 1000));  // dropped while it opens
  EXPECT_FALSE(behind.playing());
  // A failed open no longer counts as open once the opener is done, before
  // anyone waits for it: the run renders no sound for nobody.
  for (int i = 0; i < 1000 && behind.is_open(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(behind.is_open());
  EXPECT_EQ(behind.FinishOpening(), notice);
  EXPECT_FALSE(behind.is_open());
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace host
