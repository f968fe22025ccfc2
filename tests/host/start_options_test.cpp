// --start-time and --start-mode: their values, and the settings they make.
#include "frontend/linux/launcher/start_options.h"

#include <gtest/gtest.h>

#include "frontend/linux/launcher/launcher_options.h"
#include "frontend/linux/launcher/machine_setup.h"
#include "machine/pcsim/settings.h"

namespace host {
namespace {

// The results pin the rounding: 06:54:50 is 24,890 s, which at about 18.2065 ticks a second is
// 453,159.3, so 453,159. The last hundredth of the day lies only 0.18 tick before midnight, yet it
// must give the day's last tick, not kTicksPerDay itself.
TEST(StartOptions, StartTimeIsTheNearestTick) {
  EXPECT_EQ(ParseStartTime("12:00:00.00").value(), pcsim::kTicksPerDay / 2);
  EXPECT_EQ(ParseStartTime("00:00:00.00").value(), 0u);
  EXPECT_EQ(ParseStartTime("06:54:50.00").value(), 453'159u);
  EXPECT_EQ(ParseStartTime("23:59:59.99").value(), pcsim::kTicksPerDay - 1);
  // Each string breaks the form in its own way, such as a field out of range, a field too short or
  // too long, or another separator. The message must show the wanted form.
  for (const char* bad : {"24:00:00.00", "12:60:00.00", "12:00:60.00", "12:00:00", "12:00:00.0",
                          "1:00:00.00", "12-00-00.00", "12:00:00.001", "aa:bb:cc.dd", ""}) {
    const Result<uint32_t> ticks = ParseStartTime(bad);
    ASSERT_FALSE(ticks) << bad;
    EXPECT_NE(ticks.error().message.find("HH:MM:SS.cc"), std::string::npos) << bad;
  }
}

// A trailing h or H makes the digits hexadecimal, so 19 and 13h both give 0x13.
TEST(StartOptions, StartModeIsAVideoModeInDecimalOrHex) {
  EXPECT_EQ(ParseStartMode("7").value(), 7);
  EXPECT_EQ(ParseStartMode("0").value(), 0);
  EXPECT_EQ(ParseStartMode("19").value(), 0x13);
  EXPECT_EQ(ParseStartMode("13h").value(), 0x13);
  EXPECT_EQ(ParseStartMode("0Dh").value(), 0x0D);
  EXPECT_EQ(ParseStartMode("12H").value(), 0x12);
  // 8, 0Ch, 14h and 20 are well-formed numbers but refused as modes. 256 would turn into mode 0 if
  // it were cut to eight bits before the check.
  for (const char* bad : {"8", "0Ch", "14h", "20", "x", "", "h", "-1", "3 ", "256", "0x13"}) {
    const Result<uint8_t> mode = ParseStartMode(bad);
    ASSERT_FALSE(mode) << bad;
    EXPECT_FALSE(mode.error().message.empty()) << bad;
  }
}

TEST(StartOptions, GoIntoTheMachineSettings) {
  const ParseResult parsed =
      ParseLauncherArguments({"--start-time=23:59:59.00", "--start-mode=7", "x.txt"}, "/");
  ASSERT_TRUE(parsed.options) << parsed.error;
  const Result<MachineSetup> setup = MakeMachineSettings(*parsed.options, "/");
  ASSERT_TRUE(setup) << setup.error().message;
  EXPECT_EQ(setup->settings.start_ticks, 1'573'022u);
  EXPECT_EQ(setup->settings.start_mode, 7);

  // With neither option given, the machine starts at noon in mode 3.
  const ParseResult defaults = ParseLauncherArguments({"x.txt"}, "/");
  const Result<MachineSetup> plain = MakeMachineSettings(*defaults.options, "/");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->settings.start_ticks, pcsim::kTicksPerDay / 2);
  EXPECT_EQ(plain->settings.start_mode, 3);
}

// Parsing accepts the pair, as each option is valid alone; the clash comes out only when
// MakeMachineSettings sees mode and adapter together.
TEST(StartOptions, AVgaModeOnTheEgaIsRefused) {
  const ParseResult parsed =
      ParseLauncherArguments({"--adapter=ega", "--start-mode=13h", "x"}, "/");
  ASSERT_TRUE(parsed.options) << parsed.error;
  const Result<MachineSetup> setup = MakeMachineSettings(*parsed.options, "/");
  EXPECT_FALSE(setup);
  EXPECT_NE(setup.error().message.find("13h"), std::string::npos) << setup.error().message;
}

}  // namespace
}  // namespace host
