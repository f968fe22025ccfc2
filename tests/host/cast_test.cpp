// --cast: the event lines, and a whole headless recording replayed by
// Debian's asciinema (`asciinema cat`, in a pseudo-terminal: it wants
// one) through a small terminal, which must end on the run's last screen.
#include "frontend/linux/recordings/cast_writer.h"
#include "frontend/linux/recordings/screens_marker.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine/pcsim/settings.h"
#include "support/temp_directory.h"
#include "text_terminal.h"

namespace host {
namespace {

namespace fs = std::filesystem;

TEST(Cast, EventLinesAreJsonWithSimulatedSeconds) {
  EXPECT_EQ(CastOutputLine(0, "A"), "[0.000000, \"o\", \"A\"]\n");
  EXPECT_EQ(CastOutputLine(pcsim::kTimerHz * 3 / 2, "\x1b[1;2H\"\\\r\n\x7f\xE2\x95\x94"),
            "[1.500000, \"o\", \"\\u001b[1;2H\\\"\\\\\\u000d\\u000a\\u007f\xE2\x95\x94\"]\n");
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The rows of a --screens JSON file's "text".
std::vector<std::string> ScreenRows(const std::string& json) {
  std::vector<std::string> rows;
  size_t i = json.find("\"text\":[");
  if (i == std::string::npos) return rows;
  i += 8;
  while (i < json.size() && json[i] == '"') {
    std::string row;
    for (++i; i < json.size() && json[i] != '"'; ++i) {
      if (json[i] == '\\') ++i;
      row += json[i];
    }
    rows.push_back(row);
    i += 2;  // the closing quote and a comma or ]
  }
  return rows;
}

// The data of an event line [time, "o", "data"], unescaped.
std::string EventData(const std::string& line) {
  size_t i = line.find("\"o\", \"");
  std::string data;
  if (i == std::string::npos) return data;
  for (i += 6; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] != '\\') {
      data += line[i];
    } else if (line[++i] == 'u') {
      data += static_cast<char>(std::stoi(line.substr(i + 1, 4), nullptr, 16));
      i += 4;
    } else {
      data += line[i];
    }
  }
  return data;
}

// What `asciinema cat FILE` writes to a raw terminal.
std::string AsciinemaCat(const std::string& cast) {
  termios raw{};
  cfmakeraw(&raw);
  winsize size{};
  size.ws_row = 30;
  size.ws_col = 80;
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, &raw, &size);
  if (child < 0) return "";
  if (child == 0) {
    execlp("asciinema", "asciinema", "cat", cast.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string output;
  char buffer[65536];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    output.append(buffer, static_cast<size_t>(n));
  }
  close(master);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output.substr(0, 2000);
  return output;
}

TEST(Cast, AsciinemaReplaysAHeadlessRunToItsLastScreen) {
  ASSERT_EQ(std::system("command -v asciinema >/dev/null"), 0)
      << "asciinema is not installed (scripts/install-deps.sh installs it)";
  const test_support::TempDirectory scratch("tw_cast_");
  const fs::path dir = scratch.path();
  // More lines than the screen holds, so that it scrolls; box glyphs too.
  std::ofstream text(dir / "text.txt", std::ios::binary);
  for (int i = 1; i <= 40; ++i) text << "line " << i << " \xE2\x95\x94\xE2\x95\x90 caf\xC3\xA9\n";
  text.close();
  const std::string command = "cd " + dir.string() +
                              " && " TICKWAVE_BINARY
                              " --headless --keys=SPACE --screens=screens --cast=run.cast"
                              " text.txt f";
  ASSERT_EQ(std::system(command.c_str()), 0);

  const std::string cast = ReadAll(dir / "run.cast");
  EXPECT_EQ(cast.rfind(
                "{\"version\": 2, \"width\": 80, \"height\": 30, \"recorder\": \"tickwave\"}\n", 0),
            0u);
  TextTerminal terminal(30);
  ASSERT_TRUE(terminal.Apply(AsciinemaCat((dir / "run.cast").string()))) << terminal.error();

  std::vector<fs::path> screens;
  for (const auto& entry : fs::directory_iterator(dir / "screens")) {
    if (host::IsScreenFileName(entry.path().filename().string())) screens.push_back(entry.path());
  }
  std::sort(screens.begin(), screens.end());
  ASSERT_FALSE(screens.empty());
  const std::vector<std::string> last = ScreenRows(ReadAll(screens.back()));
  ASSERT_FALSE(last.empty());
  for (size_t row = 0; row < last.size(); ++row) {
    EXPECT_EQ(terminal.Row(static_cast<int>(row)), last[row]) << "row " << row;
  }
  // Event by event, the recording passes through the farewell's wait,
  // with the end of the typed text above it, in order and in time.
  const std::vector<std::string> wait = ScreenRows(ReadAll(screens.front()));
  ASSERT_NE(wait.size(), 0u);
  EXPECT_NE(std::find_if(wait.begin(), wait.end(),
                         [](const std::string& row) { return row.rfind("line 40 ", 0) == 0; }),
            wait.end());
  TextTerminal stepped(30);
  std::istringstream lines(cast);
  std::string line;
  std::getline(lines, line);  // the header
  double previous_s = 0;
  bool seen = false;
  while (!seen && std::getline(lines, line)) {
    const double time_s = std::strtod(line.c_str() + 1, nullptr);
    EXPECT_GE(time_s, previous_s);
    previous_s = time_s;
    ASSERT_TRUE(stepped.Apply(EventData(line))) << stepped.error();
    seen = true;
    for (size_t row = 0; row < wait.size() && seen; ++row) {
      seen = stepped.Row(static_cast<int>(row)) == wait[row];
    }
  }
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace host
