// --start-time and --start-mode: their values, and the settings they make.
#include "frontend/linux/launcher/start_options.h"

#include <gtest/gtest.h>

#include "frontend/linux/launcher/launcher_options.h"
#include "frontend/linux/launcher/machine_setup.h"
#include "machine/pcsim/settings.h"

namespace host {
namespace {

TEST(StartOptions, StartTimeIsTheNearestTick) {
  std::string error;
  EXPECT_EQ(ParseStartTime("12:00:00.00", error), pcsim::kTicksPerDay / 2);
  EXPECT_EQ(ParseStartTime("00:00:00.00", error), 0u);
  EXPECT_EQ(ParseStartTime("06:54:50.00", error), 453'159u);
  EXPECT_EQ(ParseStartTime("23:59:59.99", error), pcsim::kTicksPerDay - 1);
  for (const char* bad : {"24:00:00.00", "12:60:00.00", "12:00:60.00", "12:00:00", "12:00:00.0",
                          "1:00:00.00", "12-00-00.00", "12:00:00.001", "aa:bb:cc.dd", ""}) {
    error.clear();
    EXPECT_EQ(ParseStartTime(bad, error), std::nullopt) << bad;
    EXPECT_NE(error.find("HH:MM:SS.cc"), std::string::npos) << bad;
  }
}

TEST(StartOptions, StartModeIsAVideoModeInDecimalOrHex) {
  std::string error;
  EXPECT_EQ(ParseStartMode("7", error), 7);
  EXPECT_EQ(ParseStartMode("0", error), 0);
  EXPECT_EQ(ParseStartMode("19", error), 0x13);
  EXPECT_EQ(ParseStartMode("13h", error), 0x13);
  EXPECT_EQ(ParseStartMode("0Dh", error), 0x0D);
  EXPECT_EQ(ParseStartMode("12H", error), 0x12);
  for (const char* bad : {"8", "0Ch", "14h", "20", "x", "", "h", "-1", "3 ", "256", "0x13"}) {
    error.clear();
    EXPECT_EQ(ParseStartMode(bad, error), std::nullopt) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(StartOptions, GoIntoTheMachineSettings) {
  const ParseResult parsed =
      ParseLauncherArguments({"--start-time=23:59:59.00", "--start-mode=7", "x.txt"}, "/");
  ASSERT_TRUE(parsed.options) << parsed.error;
  const MachineSetup setup = MakeMachineSettings(*parsed.options, "/");
  ASSERT_TRUE(setup.settings) << setup.error;
  EXPECT_EQ(setup.settings->start_ticks, 1'573'022u);
  EXPECT_EQ(setup.settings->start_mode, 7);

  const ParseResult defaults = ParseLauncherArguments({"x.txt"}, "/");
  const MachineSetup plain = MakeMachineSettings(*defaults.options, "/");
  ASSERT_TRUE(plain.settings);
  EXPECT_EQ(plain.settings->start_ticks, pcsim::kTicksPerDay / 2);
  EXPECT_EQ(plain.settings->start_mode, 3);
}

TEST(StartOptions, AVgaModeOnTheEgaIsRefused) {
  const ParseResult parsed =
      ParseLauncherArguments({"--adapter=ega", "--start-mode=13h", "x"}, "/");
  ASSERT_TRUE(parsed.options) << parsed.error;
  const MachineSetup setup = MakeMachineSettings(*parsed.options, "/");
  EXPECT_FALSE(setup.settings);
  EXPECT_NE(setup.error.find("13h"), std::string::npos) << setup.error;
}

}  // namespace
}  // namespace host
