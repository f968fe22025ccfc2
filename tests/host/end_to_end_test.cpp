// Whole runs of the tickwave program, headless: the launcher's options,
// command tail and recordings around the real program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <vector>
#include "frontend/linux/launcher/exit_code.h"
#include "frontend/linux/launcher/launcher_options.h"
#include "frontend/linux/launcher/launcher_usage.h"
#include "frontend/linux/recordings/trace_writer.h"
#include "frontend/linux/recordings/wav_writer.h"

#include "support/shell_run.h"
#include "support/temp_directory.h"

namespace {

using host::Code;
using host::ExitCode;

namespace fs = std::filesystem;

constexpr auto& Quote = test_support::ShellQuote;

using RunResult = test_support::ShellRun;  // standard output and error

// `within_seconds`: the run is ended after that long (exit code 124), for
// a run that might not end by itself; 0 for no bound.
RunResult Tickwave(const std::vector<std::string>& arguments, const fs::path& cwd,
                   int within_seconds = 0) {
  std::string command = "cd " + Quote(cwd.string()) + " && ";
  if (within_seconds > 0) command += "timeout " + std::to_string(within_seconds) + " ";
  command += Quote(TICKWAVE_BINARY);
  for (const std::string& argument : arguments) command += " " + Quote(argument);
  command += " 2>&1 </dev/null";
  return test_support::RunShell(command);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.WriteFile("texts/hi.txt", "Hi there\r\n");
    temp_.WriteFile("notes.txt", "ab");
  }

  std::string Screen(int number) const {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.json", number);
    return ReadFile(dir_ / "screens" / name);
  }
  // Short names throughout: the plain DOS services see 8.3 names only.
  test_support::TempDirectory temp_{"tw"};
  const fs::path dir_ = temp_.path();
};

TEST_F(EndToEnd, NoFileShowsTheTwoHelpPages) {
  const RunResult run = Tickwave({"--headless", "--keys=SPACE,SPACE", "--screens=screens"}, dir_);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  const std::string page1 = Screen(1), page2 = Screen(2);
  ASSERT_FALSE(page1.empty());
  ASSERT_FALSE(page2.empty());
  EXPECT_NE(page1, page2);
  EXPECT_EQ(page1.rfind("{\"tick\":", 0), 0u);
  EXPECT_TRUE(fs::exists(dir_ / "screens" / "003.json"));  // the screen at the end
}

TEST_F(EndToEnd, KeysRunningOutEndsWithCodeThreeAndOneLine) {
  const RunResult run = Tickwave({"--headless", "--keys=SPACE"}, dir_);
  EXPECT_EQ(run.exit_code, Code(ExitCode::OutOfKeys));
  EXPECT_NE(run.output.find("waits for a key"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
  const RunResult none = Tickwave({"--headless"}, dir_);
  EXPECT_EQ(none.exit_code, Code(ExitCode::OutOfKeys));
  EXPECT_EQ(none.output,
            "tickwave: the program waits for a key and no --keys was given (--keys=LIST gives it "
            "keys)\n");
}

TEST_F(EndToEnd, AbsoluteAndRelativeHostPathsAreTyped) {
  fs::create_directories(dir_ / "screens");
  const std::vector<std::pair<std::vector<std::string>, fs::path>> cases = {
      {{(dir_ / "texts" / "hi.txt").string()}, dir_},
      {{"../texts/hi.txt", "f"}, dir_ / "screens"},
      {{"texts/hi.txt", "/s"}, dir_},
      {{"hi.txt"}, dir_ / "texts"},
  };
  for (const auto& [file_and_speed, cwd] : cases) {
    std::vector<std::string> arguments = {"--headless", "--keys=SPACE",
                                          "--screens=" + (dir_ / "screens").string()};
    arguments.insert(arguments.end(), file_and_speed.begin(), file_and_speed.end());
    const RunResult run = Tickwave(arguments, cwd);
    EXPECT_EQ(run.exit_code, 0) << file_and_speed[0] << ": " << run.output;
    // The farewell wait shows the typed text at the top.
    EXPECT_NE(Screen(1).find("\"text\":[\"Hi there"), std::string::npos) << file_and_speed[0];
    fs::remove(dir_ / "screens" / "001.json");
    fs::remove(dir_ / "screens" / "002.json");
  }
}

// A long name with spaces reaches the program quoted, and a path deeper
// than its file record holds (79 characters) by its short name.
TEST_F(EndToEnd, LongNamesSpacesAndDeepPathsAreTyped) {
  fs::create_directories(dir_ / "screens");
  fs::create_directories(dir_ / "My Documents");
  std::ofstream(dir_ / "My Documents" / "Read Me Now.text", std::ios::binary) << "Hi there\r\n";
  fs::path deep = dir_;
  for (int i = 0; i < 12; ++i) deep /= "level" + std::to_string(i);
  fs::create_directories(deep);
  std::ofstream(deep / "hi.txt", std::ios::binary) << "Hi there\r\n";
  const std::vector<std::pair<std::string, fs::path>> cases = {
      {(dir_ / "My Documents" / "Read Me Now.text").string(), dir_},
      {"Read Me Now.text", dir_ / "My Documents"},
      {"My Documents/Read Me Now.text", dir_},
      {(deep / "hi.txt").string(), dir_},
      {"hi.txt", deep},
  };
  for (const auto& [file, cwd] : cases) {
    const RunResult run = Tickwave(
        {"--headless", "--keys=SPACE", "--screens=" + (dir_ / "screens").string(), file, "f"}, cwd);
    EXPECT_EQ(run.exit_code, 0) << file << ": " << run.output;
    EXPECT_NE(Screen(1).find("\"text\":[\"Hi there"), std::string::npos) << file;
    fs::remove(dir_ / "screens" / "001.json");
    fs::remove(dir_ / "screens" / "002.json");
  }
}

// A Linux text file is typed as text: each line at the left edge, UTF-8
// in code page 437; --raw hands over its bytes (a staircase, as DOS types
// bare line feeds).
TEST_F(EndToEnd, LinuxTextIsTypedAsDosTextUnlessRaw) {
  std::ofstream(dir_ / "linux.txt", std::ios::binary) << "caf\xC3\xA9\nno\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "\"text\":[\"caf\xC3\xA9" + std::string(76, ' ') + "\",\"no   "},
      {"--raw",
       "\"text\":[\"caf\xE2\x94\x9C\xE2\x8C\x90" + std::string(75, ' ') + "\",\"     no   "},
  };
  for (const auto& [option, typed] : cases) {
    std::vector<std::string> arguments = {"--headless", "--keys=SPACE", "--screens=screens"};
    if (!option.empty()) arguments.push_back(option);
    arguments.insert(arguments.end(), {"linux.txt", "f"});
    const RunResult run = Tickwave(arguments, dir_);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(Screen(1).find(typed), std::string::npos) << option << ": " << Screen(1);
    fs::remove_all(dir_ / "screens");
  }
}

// Tabs to the next multiple of 8 columns, characters code page 437 lacks
// in their nearest form, and FILE in an encoding that --encoding names.
TEST_F(EndToEnd, TabsTransliterationAndEncodingsAreTypedAsAnEditorShowsThem) {
  struct Row {
    std::string host;    // FILE's contents
    std::string option;  // "" for none
    std::string typed;   // the first row of the farewell screen, in UTF-8
  };
  const Row rows[] = {
      {"a\tb\n", "", "a       b"},
      {"\xE2\x80\x9Cq\xE2\x80\x9D \xC3\xA3 \xC2\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80\n", "",
       "\"q\" a (C) -- ?"},
      {"caf\xE9\t|\n", "--encoding=latin1", "caf\xC3\xA9    |"},
      {"\x93q\x94 \x80\n", "--encoding=cp1252", "\"q\" EUR"},
      // UTF-16 holds a NUL in every ASCII character: text all the same.
      {std::string("\xFF\xFEh\0i\0\n\0", 8), "--encoding=utf-16", "hi"},
  };
  for (const Row& row : rows) {
    std::ofstream(dir_ / "text.txt", std::ios::binary) << row.host;
    std::vector<std::string> arguments = {"--headless", "--keys=SPACE", "--screens=screens"};
    if (!row.option.empty()) arguments.push_back(row.option);
    arguments.insert(arguments.end(), {"text.txt", "f"});
    const RunResult run = Tickwave(arguments, dir_);
    EXPECT_EQ(run.exit_code, 0) << row.option << ": " << run.output;
    std::string expected = "\"text\":[\"";
    for (char c : row.typed) expected += c == '"' ? std::string("\\\"") : std::string(1, c);
    expected += "  ";
    EXPECT_NE(Screen(1).find(expected), std::string::npos) << row.typed << ": " << Screen(1);
    fs::remove_all(dir_ / "screens");
  }
  // iconv would take a name of no letters or digits before its first '/'
  // as the locale's encoding.
  for (const std::string name : {"klingon", "", " ", "//", "  //TRANSLIT", "/latin1", "!"}) {
    const RunResult unknown = Tickwave({"--headless", "--encoding=" + name, "text.txt"}, dir_);
    EXPECT_EQ(unknown.exit_code, Code(ExitCode::BadCommandLine)) << "'" << name << "'";
    EXPECT_EQ(unknown.output, "tickwave: --encoding: iconv knows no encoding '" + name +
                                  "' (iconv -l lists those it knows)\n");
  }
  const RunResult both = Tickwave({"--headless", "--raw", "--encoding=latin1", "text.txt"}, dir_);
  EXPECT_EQ(both.exit_code, Code(ExitCode::BadCommandLine));
  EXPECT_NE(both.output.find("give one"), std::string::npos) << both.output;
}

// FILE cut short while it is typed: the run ends where its bytes end,
// with the farewell, whether the view reads it or a plain handle does.
TEST_F(EndToEnd, AFileCutShortWhileItIsTypedEndsTheRun) {
  std::string text;
  while (text.size() < 2000000) text += "alpha\tbeta gamma\n";
  for (const std::string option : {"", "--raw"}) {
    SCOPED_TRACE(option.empty() ? "the text view" : option);
    temp_.WriteFile("cut.txt", text);
    std::vector<std::string> arguments = {"--headless", "--keys=SPACE", "--screens=screens"};
    if (!option.empty()) arguments.push_back(option);
    arguments.insert(arguments.end(), {"cut.txt", "f"});
    // Typing it all would take seconds: it is cut long before.
    std::thread cut([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      fs::resize_file(dir_ / "cut.txt", 100000);
    });
    const RunResult run = Tickwave(arguments, dir_, 60);
    cut.join();
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(Screen(1).find("beta gamma"), std::string::npos) << Screen(1);
    fs::remove_all(dir_ / "screens");
  }
}

// On the default host a quoted parameter reaches the program whole, from
// --tail as from FILE; on a plain host the quote is an ordinary character.
TEST_F(EndToEnd, AQuotedLongNameIsTypedOnTheLongNameHostOnly) {
  fs::create_directories(dir_ / "screens");
  std::ofstream(dir_ / "My Long File.txt", std::ios::binary) << "0123456789abcdefghij";
  const auto tick_of = [](const std::string& screen) {
    const size_t at = screen.find("\"tick\":");
    return at == std::string::npos ? -1 : std::stoi(screen.substr(at + 7));
  };
  const std::string screens = "--screens=" + (dir_ / "screens").string();
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--headless", "--keys=SPACE", screens,
                                 "--tail=\"My Long File.txt\" S"},
        std::vector<std::string>{"--headless", "--keys=SPACE", screens, "My Long File.txt", "s"}}) {
    const RunResult run = Tickwave(arguments, dir_);
    EXPECT_EQ(run.exit_code, 0) << arguments.back() << ": " << run.output;
    const std::string farewell = Screen(1);
    EXPECT_NE(farewell.find("\"text\":[\"0123456789abcdefghij"), std::string::npos)
        << arguments.back();
    // 18 ticks of start pause and two a byte at slow speed (one at middle).
    EXPECT_GE(tick_of(farewell), 18 + 2 * 20 - 2) << arguments.back();
    fs::remove(dir_ / "screens" / "001.json");
    fs::remove(dir_ / "screens" / "002.json");
  }
  const RunResult plain = Tickwave(
      {"--headless", "--keys=SPACE", screens, "--host=plain", "--tail=\"My Long File.txt\" S"},
      dir_);
  EXPECT_EQ(plain.exit_code, Code(ExitCode::OpenFailed)) << plain.output;
  EXPECT_NE(Screen(1).find("Error accessing specified file!"), std::string::npos);
}

// The program's screen says "Error accessing specified file!" and ends
// with its own exit code; the launcher adds the name and the host's reason
// after the run, as cat would.
TEST_F(EndToEnd, AFailedOpenExitsWithFiveAndNamesTheFileAndTheReason) {
  const RunResult run = Tickwave({"--headless", "--screens=screens", "missing.txt"}, dir_);
  EXPECT_EQ(run.exit_code, Code(ExitCode::OpenFailed)) << run.output;
  EXPECT_EQ(run.output, "tickwave: missing.txt: No such file or directory\n");
  EXPECT_NE(Screen(1).find("Error accessing specified file!"), std::string::npos);

  fs::create_directories(dir_ / "closed");
  std::ofstream(dir_ / "closed" / "x.txt") << "x";
  fs::permissions(dir_ / "closed", fs::perms::none);
  const bool root = geteuid() == 0;  // root opens it all the same
  const RunResult denied = Tickwave({"--headless", "--keys=SPACE", "closed/x.txt"}, dir_);
  fs::permissions(dir_ / "closed", fs::perms::owner_all);
  if (!root) {
    EXPECT_EQ(denied.exit_code, Code(ExitCode::OpenFailed)) << denied.output;
    EXPECT_EQ(denied.output, "tickwave: closed/x.txt: Permission denied\n");
  }
}

// Before FILE every argument with a leading dash is an option; a file
// whose name begins with one goes after `--`. After FILE, -S is a speed.
TEST_F(EndToEnd, ADashArgumentBeforeFileIsAnOptionAndAfterDashDashAFile) {
  std::ofstream(dir_ / "-v", std::ios::binary) << "dash";
  const RunResult unknown = Tickwave({"-v"}, dir_);
  EXPECT_EQ(unknown.exit_code, Code(ExitCode::BadCommandLine));
  EXPECT_EQ(unknown.output,
            "tickwave: unknown option -v (tickwave --help lists the options; use -- before a "
            "file whose name begins with -)\n");
  const RunResult typed =
      Tickwave({"--headless", "--keys=SPACE", "--screens=screens", "--", "-v", "-S"}, dir_);
  EXPECT_EQ(typed.exit_code, 0) << typed.output;
  EXPECT_NE(Screen(1).find("\"text\":[\"dash"), std::string::npos) << Screen(1);
}

// The second word is the program's speed word; one it takes for no speed
// (a second file, say) is named after the run, every spelling of a speed
// passes without a word.
TEST_F(EndToEnd, AWordThatIsNoSpeedIsNamedAfterTheRun) {
  for (const char* speed : {"s", "-M", "/f", "\\F"}) {
    const RunResult run = Tickwave({"--headless", "--keys=SPACE", "notes.txt", speed}, dir_);
    EXPECT_EQ(run.exit_code, 0) << speed;
    EXPECT_EQ(run.output, "") << speed;
  }
  const RunResult other = Tickwave({"--headless", "--keys=SPACE", "notes.txt", "b.txt"}, dir_);
  EXPECT_EQ(other.exit_code, 0);
  EXPECT_EQ(other.output,
            "tickwave: \"b.txt\" is no speed word (s, m or f): typed at the middle speed\n");
}

TEST_F(EndToEnd, DriveOptionMakesTheCurrentDrive) {
  const RunResult run = Tickwave(
      {"--headless", "--keys=SPACE", "--screens=screens", "--drive=D:" + (dir_ / "texts").string(),
       "--host=plain", "--adapter=ega", "hi.txt"},
      dir_);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(Screen(1).find("\"text\":[\"Hi there"), std::string::npos);
  EXPECT_NE(Screen(1).find("\"rows\":25,"), std::string::npos);  // an EGA keeps 25 rows
}

TEST_F(EndToEnd, CommandLineErrorsExitWithTwo) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--headless", "--bogus"},
        std::vector<std::string>{"--headless", "--keys=NOKEY"},
        std::vector<std::string>{"--headless", std::string(130, 'x')}}) {
    const RunResult run = Tickwave(arguments, dir_);
    EXPECT_EQ(run.exit_code, Code(ExitCode::BadCommandLine)) << arguments[1];
    EXPECT_EQ(run.output.rfind("tickwave: ", 0), 0u) << run.output;
  }
  std::ofstream(dir_ / "program.bin", std::ios::binary) << std::string("MZ\0\x01", 4);
  const RunResult binary = Tickwave({"--headless", "program.bin"}, dir_);
  EXPECT_EQ(binary.exit_code, Code(ExitCode::BadCommandLine));
  EXPECT_NE(binary.output.find("program.bin is not a text file"), std::string::npos)
      << binary.output;
  const RunResult help = Tickwave({"--help"}, dir_);
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.output.rfind("usage: tickwave", 0), 0u);
  const RunResult version = Tickwave({"--version"}, dir_);
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.output, std::string("tickwave ") + host::LauncherVersion() + "\n");
}

// UTF-16 and UTF-32 text holds NUL bytes: refused as it is, with the
// --encoding that reads it, which then types it.
TEST_F(EndToEnd, WideTextIsRefusedWithTheEncodingThatReadsIt) {
  struct Case {
    std::string bytes;
    std::string encoding;
  };
  const Case cases[] = {
      {std::string("\xFF\xFEH\0i\0", 6), "utf-16"},
      {std::string("\xFE\xFF\0H\0i", 6), "utf-16"},
      {std::string("\xFF\xFE\0\0H\0\0\0i\0\0\0", 12), "utf-32"},
      {std::string("H\0i\0", 4), "utf-16le"},
  };
  for (const Case& c : cases) {
    std::ofstream(dir_ / "wide.txt", std::ios::binary | std::ios::trunc) << c.bytes;
    const RunResult refused = Tickwave({"--headless", "wide.txt"}, dir_);
    EXPECT_EQ(refused.exit_code, 2) << c.encoding;
    EXPECT_NE(refused.output.find("it looks like " + c.encoding +
                                  " text, which --encoding=" + c.encoding + " reads"),
              std::string::npos)
        << refused.output;
    fs::remove_all(dir_ / "screens");
    const RunResult typed = Tickwave(
        {"--headless", "--keys=SPACE", "--screens=screens", "--encoding=" + c.encoding, "wide.txt"},
        dir_);
    EXPECT_EQ(typed.exit_code, 0) << typed.output;
    EXPECT_NE(Screen(1).find("\"text\":[\"Hi"), std::string::npos) << c.encoding << Screen(1);
  }
}

TEST_F(EndToEnd, TraceAndWavRecordTheRun) {
  const RunResult run = Tickwave(
      {"--headless", "--keys=SPACE", "--trace=trace.jsonl", "--wav=run.wav", "notes.txt"}, dir_);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const std::string trace = ReadFile(dir_ / "trace.jsonl");
  EXPECT_EQ(trace.rfind(std::string(host::kTraceFirstLine) + "{\"t_us\":", 0), 0u);
  EXPECT_NE(trace.find(",\"port\":\"61\",\"out\":\""), std::string::npos);
  EXPECT_NE(trace.find(",\"int\":\"21\",\"ax\":\"3F"), std::string::npos);  // the reads

  const std::string wav = ReadFile(dir_ / "run.wav");
  constexpr size_t kHeader = host::kWavHeaderBytes;
  ASSERT_GT(wav.size(), kHeader);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  const uint32_t data_bytes = static_cast<uint8_t>(wav[kHeader - 4]) |
                              static_cast<uint8_t>(wav[kHeader - 3]) << 8 |
                              static_cast<uint8_t>(wav[kHeader - 2]) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(wav[kHeader - 1])) << 24;
  EXPECT_EQ(data_bytes, wav.size() - kHeader);
  // Two bytes clicked after the one-second start: more than a second of sound, some of it loud.
  EXPECT_GT(data_bytes, 2u * 44100u);
  int peak = 0;
  for (size_t i = kHeader; i + 1 < wav.size(); i += 2) {
    const int sample =
        static_cast<int16_t>(static_cast<uint8_t>(wav[i]) | static_cast<uint8_t>(wav[i + 1]) << 8);
    peak = std::max(peak, std::abs(sample));
  }
  EXPECT_GT(peak, 3000);
}

// The trace shows which services marked and opened the file: the long-name
// ones on the default host, only plain ones on a plain host.
TEST_F(EndToEnd, TheTraceShowsTheFileOpenedByItsLongName) {
  std::ofstream(dir_ / "Quarterly-Report.text", std::ios::binary) << "Q1 up\r\n";
  const RunResult run = Tickwave({"--headless", "--keys=SPACE", "--trace=trace.jsonl",
                                  "--screens=screens", "Quarterly-Report.text", "f"},
                                 dir_);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(Screen(1).find("\"text\":[\"Q1 up"), std::string::npos);
  const std::string trace = ReadFile(dir_ / "trace.jsonl");
  const size_t mark = trace.find("\"int\":\"21\",\"ax\":\"7143\",\"bx\":\"0001\",\"cx\":\"0020\"");
  const size_t open = trace.find("\"int\":\"21\",\"ax\":\"716C\",\"bx\":\"0012\"");
  ASSERT_NE(mark, std::string::npos) << trace.substr(0, 2000);
  ASSERT_NE(open, std::string::npos);
  EXPECT_LT(mark, open);
  EXPECT_EQ(trace.find("\"ax\":\"3D"), std::string::npos);

  // With 716Ch not supported the same open completes through 3Dh.
  const RunResult fallback =
      Tickwave({"--headless", "--keys=SPACE", "--trace=fallback.jsonl", "--unsupported=716C",
                "--screens=fallback", "Quarterly-Report.text", "f"},
               dir_);
  ASSERT_EQ(fallback.exit_code, 0) << fallback.output;
  EXPECT_NE(ReadFile(dir_ / "fallback" / "001.json").find("\"text\":[\"Q1 up"), std::string::npos);
  const std::string fallback_trace = ReadFile(dir_ / "fallback.jsonl");
  const size_t refused = fallback_trace.find("\"ax\":\"716C\"");
  const size_t plain_open = fallback_trace.find("\"ax\":\"3D02\"");
  ASSERT_NE(refused, std::string::npos);
  ASSERT_NE(plain_open, std::string::npos);
  EXPECT_LT(refused, plain_open);
  EXPECT_NE(fallback_trace.find("\"ax_out\":\"7100\",\"cf\":1", refused), std::string::npos);

  const RunResult plain = Tickwave(
      {"--headless", "--keys=SPACE", "--trace=plain.jsonl", "--host=plain", "notes.txt"}, dir_);
  ASSERT_EQ(plain.exit_code, 0) << plain.output;
  const std::string plain_trace = ReadFile(dir_ / "plain.jsonl");
  EXPECT_NE(plain_trace.find("\"ax\":\"3D02\""), std::string::npos);
  EXPECT_EQ(plain_trace.find("\"ax\":\"71"), std::string::npos);
}

}  // namespace
