// Standard input as FILE: headless, a pipe gives the screens the same text
// gives as a file; a binary pipe is refused before the run; live, on a
// pseudo-terminal with the keys from the terminal, each burst of the pipe
// is typed as it comes and the run ends at the pipe's end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/linux/launcher/exit_code.h"
#include "support/shell_run.h"
#include "support/temp_directory.h"

namespace {

namespace fs = std::filesystem;

constexpr auto& Quote = test_support::ShellQuote;

using PipeRunResult = test_support::ShellRun;  // standard output and error

// tickwave with `arguments` in `cwd`, its standard input from `input`
// (`input`: a pipe into it or a redirection before it; "" for /dev/null).
PipeRunResult Tickwave(const std::string& input_pipe, const std::string& arguments,
                       const fs::path& cwd) {
  const std::string command = "cd " + Quote(cwd.string()) + " && " + input_pipe +
                              Quote(TICKWAVE_BINARY) + " " + arguments + " 2>&1" +
                              (input_pipe.empty() ? " </dev/null" : "");
  return test_support::RunShell(command);
}

std::string Screens(const fs::path& dir) {
  std::string all;
  for (int i = 1; fs::exists(dir / ("00" + std::to_string(i) + ".json")); ++i) {
    std::ifstream in(dir / ("00" + std::to_string(i) + ".json"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    all += text.str() + "\n";
  }
  return all;
}

struct PipeCase {
  const char* name;
  std::string text;
  const char* options;
};

void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.name; }

const PipeCase kTexts[] = {
    {"PlainCrLf", "Hi there\r\nsecond line\r\n", ""},
    {"BareLineFeedsAndTabs", "one\ntwo\tcolumn\n\nend", ""},
    {"Utf8", "caf\xC3\xA9 \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 na\xC3\xAFve\n", ""},
    {"Cp437Bytes", "\xB0\xB1\xB2 caf\x82\n", ""},
    {"Latin1ByName", "caf\xE9\n", "--encoding=latin1"},
    {"RawBytes", "raw\nlf\n", "--raw"},
    {"OnPlainDos", "plain host\n", "--host=plain"},
};

class PipeHeadless : public ::testing::TestWithParam<PipeCase> {};

// `cat notes.txt | tickwave - f`, `tickwave - f < notes.txt` and
// `cat notes.txt | tickwave` type what `tickwave notes.txt f` types.
TEST_P(PipeHeadless, APipeGivesTheScreensOfTheSameTextInAFile) {
  const PipeCase& c = GetParam();
  test_support::TempDirectory temp("tw");
  temp.WriteFile("notes.txt", c.text);
  const std::string common = std::string(c.options) + " --headless --keys=x,x ";
  const PipeRunResult file = Tickwave("", common + "--screens=file notes.txt f", temp.path());
  ASSERT_EQ(file.exit_code, 0) << file.output;
  const std::string expected = Screens(fs::path(temp.path()) / "file");
  ASSERT_FALSE(expected.empty());

  const PipeRunResult piped =
      Tickwave("cat notes.txt | ", common + "--screens=piped - f", temp.path());
  EXPECT_EQ(piped.exit_code, 0) << piped.output;
  EXPECT_TRUE(Screens(fs::path(temp.path()) / "piped") == expected) << "piped";
  const PipeRunResult redirected =
      Tickwave("<notes.txt ", common + "--screens=in - f", temp.path());
  EXPECT_EQ(redirected.exit_code, 0) << redirected.output;
  EXPECT_TRUE(Screens(fs::path(temp.path()) / "in") == expected) << "redirected";

  // Without FILE the pipe is FILE, at the middle speed as a file alone is.
  const PipeRunResult file_alone = Tickwave("", common + "--screens=alone notes.txt", temp.path());
  const PipeRunResult pipe_alone =
      Tickwave("cat notes.txt | ", common + "--screens=pipe", temp.path());
  EXPECT_EQ(pipe_alone.exit_code, 0) << pipe_alone.output;
  EXPECT_TRUE(Screens(fs::path(temp.path()) / "pipe") == Screens(fs::path(temp.path()) / "alone"))
      << "without FILE";
}

INSTANTIATE_TEST_SUITE_P(Texts, PipeHeadless, ::testing::ValuesIn(kTexts),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PipeRefusal, ABinaryPipeIsRefusedBeforeAnythingIsMade) {
  test_support::TempDirectory temp("tw");
  for (const char* input : {"printf 'ab\\0cd' | ", "printf 'h\\0i\\0' | "}) {
    SCOPED_TRACE(input);
    const PipeRunResult run = Tickwave(input, "--headless --keys=x --screens=out -", temp.path());
    EXPECT_EQ(run.exit_code, host::Code(host::ExitCode::BadCommandLine)) << run.output;
    EXPECT_NE(run.output.find("standard input is not a text file"), std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(fs::path(temp.path()) / "out"));
  }
  // A UTF-16 pipe is told how to read it, as a UTF-16 file is.
  const PipeRunResult wide = Tickwave("printf 'h\\0i\\0' | ", "--headless --keys=x -", temp.path());
  EXPECT_NE(wide.output.find("--encoding=utf-16"), std::string::npos) << wide.output;
}

// A live run with a pipe in: keys from the terminal (the farewell's key is
// typed on it), each burst on the screen before the next is written, and
// the farewell only once the pipe has ended.
TEST(PipeLive, EachBurstIsTypedAsItComesAndThePipesEndEndsTheText) {
  int text[2];
  ASSERT_EQ(pipe(text), 0);
  winsize size{};
  size.ws_row = 35;
  size.ws_col = 100;
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(text[0], 0);
    close(text[0]);
    close(text[1]);
    setenv("TERM", "xterm", 1);
    execl(TICKWAVE_BINARY, TICKWAVE_BINARY, "--audio=off", "-", "f", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(text[0]);
  std::string output;
  const auto read_for = [&](const std::string& wanted, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (output.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < until) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) {
        char buffer[4096];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        output.append(buffer, static_cast<size_t>(n));
      }
    }
    return output.find(wanted) != std::string::npos;
  };
  const auto write_text = [&](const std::string& burst) {
    ASSERT_EQ(write(text[1], burst.data(), burst.size()), static_cast<ssize_t>(burst.size()));
  };
  write_text("first burst\n");
  EXPECT_TRUE(read_for("first burst", 5000)) << output;
  // The pipe is empty now, not ended: the program waits.
  EXPECT_FALSE(read_for("PRESS ANY KEY", 600)) << output;
  write_text("second burst\n");
  EXPECT_TRUE(read_for("second burst", 5000)) << output;
  EXPECT_EQ(output.find("PRESS ANY KEY"), std::string::npos);
  close(text[1]);
  EXPECT_TRUE(read_for("PRESS ANY KEY", 5000)) << output;
  ASSERT_EQ(write(master, "x", 1), 1);
  EXPECT_TRUE(read_for("Bye!", 5000)) << output;
  int status = -1;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < until) {
    read_for("\x01", 20);  // keep the terminal drained
  }
  if (waitpid(child, nullptr, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    ADD_FAILURE() << "the run did not end";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  close(master);
}

}  // namespace
