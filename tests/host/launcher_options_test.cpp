#include "host/launcher_options.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace host {
namespace {

struct TailCase {
  std::vector<std::string> arguments;
  std::string tail;
};

class CommandTail : public ::testing::TestWithParam<TailCase> {};

TEST_P(CommandTail, IsBuiltAsDosWouldHaveIt) {
  const ParseResult parsed = ParseLauncherArguments(GetParam().arguments, "/home/me");
  ASSERT_TRUE(parsed.options) << parsed.error;
  const MachineSetup setup = MakeMachineSettings(*parsed.options, "/home/me");
  ASSERT_TRUE(setup.settings) << setup.error;
  EXPECT_EQ(setup.settings->command_tail, GetParam().tail);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandTail,
    ::testing::Values(
        TailCase{{}, ""},
        TailCase{{"notes.txt", "f"}, " notes.txt f"},
        TailCase{{"../a/b.txt"}, " ..\\a\\b.txt"},
        TailCase{{"/home/me/My File.txt"}, " \"C:\\home\\me\\My File.txt\""},
        TailCase{{"/etc/motd", "/s"}, " C:\\etc\\motd \\s"},  // a later slash word is a switch
        TailCase{{"--headless", "notes.txt", "--keys=x"}, " notes.txt --keys=x"},
        TailCase{{"--headless", "--", "--odd name", "m"}, " \"--odd name\" m"},
        TailCase{{"--tail= My File.txt s"}, " My File.txt s"},
        TailCase{{"--tail="}, ""}));

TEST(LauncherOptions, HostOptionsAreReadBeforeTheFile) {
  const ParseResult parsed = ParseLauncherArguments(
      {"--headless", "--keys=SPACE,ESC@40", "--screens=out", "--wav=a.wav", "--trace=t.jsonl",
       "--adapter=ega", "--host=plain", "--audio=off", "notes.txt"},
      "/tmp");
  ASSERT_TRUE(parsed.options) << parsed.error;
  const LauncherOptions& o = *parsed.options;
  EXPECT_TRUE(o.headless);
  EXPECT_FALSE(o.audio);
  ASSERT_EQ(o.keys.size(), 2u);
  EXPECT_FALSE(o.keys[0].at_tick.has_value());
  EXPECT_EQ(o.keys[1].at_tick, 40u);
  EXPECT_EQ(o.screens_dir, "out");
  EXPECT_EQ(o.wav_path, "a.wav");
  EXPECT_EQ(o.trace_path, "t.jsonl");
  EXPECT_EQ(o.adapter, pcsim::Adapter::Ega);
  EXPECT_EQ(o.host, pcsim::HostKind::PlainDos);
  EXPECT_EQ(o.program_arguments, std::vector<std::string>{"notes.txt"});
}

TEST(LauncherOptions, ErrorsAreOneClearLine) {
  const std::vector<std::vector<std::string>> bad = {
      {"--verbose"},        {"--adapter=cga"},   {"--host=nt"},
      {"--audio=loud"},     {"--keys=NOSUCHKEY"}, {"--drive=CC"},
      {"--drive=Q:/no/such/dir/here"},
      {"--tail=" + std::string(128, 'x')},
      {"--tail= x", "notes.txt"},
  };
  for (const auto& arguments : bad) {
    const ParseResult parsed = ParseLauncherArguments(arguments, "/tmp");
    EXPECT_FALSE(parsed.options) << arguments[0];
    EXPECT_FALSE(parsed.error.empty()) << arguments[0];
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
  }
}

TEST(LauncherOptions, TailOfMoreThan127CharactersIsRefused) {
  const std::string long_name(126, 'a');  // " " + name = 127: still fits
  const ParseResult fits = ParseLauncherArguments({long_name}, "/tmp");
  EXPECT_TRUE(MakeMachineSettings(*fits.options, "/tmp").settings);
  const ParseResult too_long = ParseLauncherArguments({long_name, "f"}, "/tmp");
  const MachineSetup setup = MakeMachineSettings(*too_long.options, "/tmp");
  EXPECT_FALSE(setup.settings);
  EXPECT_NE(setup.error.find("127"), std::string::npos);
}

TEST(LauncherOptions, DriveCIsTheHostRootInTheWorkingDirectory) {
  const ParseResult parsed = ParseLauncherArguments({"notes.txt"}, "/home/me/My Docs");
  const MachineSetup setup = MakeMachineSettings(*parsed.options, "/home/me/My Docs");
  ASSERT_TRUE(setup.settings);
  EXPECT_EQ(setup.settings->current_drive, 'C');
  ASSERT_EQ(setup.settings->drives.size(), 1u);
  EXPECT_EQ(setup.settings->drives[0].letter, 'C');
  EXPECT_EQ(setup.settings->drives[0].host_dir, "/");
  EXPECT_EQ(setup.settings->drives[0].current_dir, "home\\me\\My Docs");
  EXPECT_TRUE(setup.settings->real_time);
  EXPECT_EQ(DosCurrentDirectory("/"), "");
}

TEST(LauncherOptions, FirstDriveGivenIsCurrentAtItsRoot) {
  const std::string tmp = std::filesystem::temp_directory_path().string();
  const ParseResult parsed =
      ParseLauncherArguments({"--headless", "--drive=d:" + tmp, "--drive=E:/", "x.txt"}, "/");
  ASSERT_TRUE(parsed.options) << parsed.error;
  const MachineSetup setup = MakeMachineSettings(*parsed.options, "/home");
  ASSERT_TRUE(setup.settings);
  EXPECT_EQ(setup.settings->current_drive, 'D');
  EXPECT_FALSE(setup.settings->real_time);
  ASSERT_EQ(setup.settings->drives.size(), 3u);
  EXPECT_EQ(setup.settings->drives[0].letter, 'D');
  EXPECT_EQ(setup.settings->drives[0].current_dir, "");
  EXPECT_EQ(setup.settings->drives[2].letter, 'C');  // C: stays the host root
  EXPECT_EQ(setup.settings->command_tail, " x.txt");
}

TEST(LauncherOptions, HelpIsAskedFor) {
  const ParseResult parsed = ParseLauncherArguments({"--help"}, "/");
  ASSERT_TRUE(parsed.options);
  EXPECT_TRUE(parsed.options->show_usage);
  EXPECT_NE(std::string(LauncherUsage()).find("--drive=X:DIR"), std::string::npos);
}

}  // namespace
}  // namespace host
