#include "frontend/linux/recordings/speaker_feed.h"

#include <gtest/gtest.h>
#include <filesystem>

#include "frontend/linux/recordings/wav_writer.h"
#include "machine/pcsim/clock.h"
#include "machine/pcsim/speaker.h"
#include "support/temp_directory.h"
#include "support/test_machine.h"

namespace host {
namespace {

// The feed takes the speaker's events as the run goes, with or without a
// recording, so that a long run does not keep them all.
TEST(SpeakerFeed, TakesTheEventsWithOrWithoutARecording) {
  const test_support::TempDirectory dir("tw_feed_");
  const std::string wav_path = dir.Host("feed.wav");
  for (bool recording : {false, true}) {
    test_support::TestMachine test_machine;
    pcsim::Machine& machine = test_machine.Start(pcsim::MachineSettings{});
    WavWriter wav;
    if (recording) {
      const Status opened = wav.Open(wav_path, kAudioSampleRateHz);
      ASSERT_TRUE(opened) << opened.error().message;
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
      const pcsim::AccessCosts& period = machine.settings().period;
      const double seconds =
          4000 * (period.port_access_ns + 100.0 * period.delay_loop_iteration_ns) / 1e9;
      const auto bytes = std::filesystem::file_size(wav_path);
      EXPECT_NEAR(static_cast<double>(bytes - 44) / 2, seconds * kAudioSampleRateHz, 50);
    }
  }
}

}  // namespace
}  // namespace host
