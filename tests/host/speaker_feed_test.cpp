#include "host/speaker_feed.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "host/wav_writer.h"
#include "platform/pcsim/clock.h"
#include "platform/pcsim/speaker.h"

namespace host {
namespace {

// The feed takes the speaker's events as the run goes, with or without a
// recording, so that a long run does not keep them all.
TEST(SpeakerFeed, TakesTheEventsWithOrWithoutARecording) {
  const auto wav_path =
      std::filesystem::temp_directory_path() / ("tw_feed_" + std::to_string(::getpid()) + ".wav");
  for (bool recording : {false, true}) {
    pcsim::Machine machine{pcsim::MachineSettings{}};
    WavWriter wav;
    std::string error;
    if (recording) {
      ASSERT_TRUE(wav.Open(wav_path.string(), kAudioSampleRateHz, error)) << error;
    }
    SpeakerFeed feed(machine, &wav, nullptr);
    machine.AddObserver(&feed);
    for (int i = 0; i < 4000; ++i) {
      machine.OutPort8(0x61, (i & 1) ? 0x02 : 0x00);
      machine.SpendDelayLoop(100);
    }
    machine.RemoveObserver(&feed);
    feed.Pump();
    EXPECT_TRUE(machine.speaker().events().empty()) << recording;
    if (recording) {
      ASSERT_TRUE(wav.Close());
      // 4000 accesses, each with a loop of 100 counts: ten click bursts.
      const pcsim::PeriodMachine& period = machine.settings().period;
      const double seconds =
          4000 * (period.port_access_ns + 100.0 * period.delay_loop_iteration_ns) / 1e9;
      const auto bytes = std::filesystem::file_size(wav_path);
      EXPECT_NEAR(static_cast<double>(bytes - 44) / 2, seconds * kAudioSampleRateHz, 50);
    }
  }
  std::filesystem::remove(wav_path);
}

}  // namespace
}  // namespace host
