// A whole run of tickwave, as an ordinary user, on a file in a directory
// that can be entered but not listed (mode 0711, as home directories often
// are): the file is typed, as `cat` reads it. Root reads every directory,
// so a run as root goes through setpriv to the user nobody.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "frontend/linux/launcher/exit_code.h"
#include "support/shell_run.h"
#include "support/temp_directory.h"

namespace {

using host::Code;
using host::ExitCode;

namespace fs = std::filesystem;

constexpr const char* kAsNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";

constexpr auto& Quote = test_support::ShellQuote;

// Runs a shell command; its exit code and what it printed.
std::pair<int, std::string> RunShell(const std::string& command) {
  test_support::ShellRun run = test_support::RunShell(command + " 2>&1 </dev/null");
  return {run.exit_code, std::move(run.output)};
}

TEST(UnlistedDirectoryRun, AFileInADirectoryThatCannotBeListedIsTyped) {
  std::string prefix;
  if (geteuid() == 0) {
    if (RunShell(std::string(kAsNobody) + "true").first != 0) {
      GTEST_SKIP() << "setpriv cannot make this run an ordinary user's";
    }
    prefix = kAsNobody;
  }
  test_support::TempDirectory temp{"tw_unlisted_"};
  const fs::path dir = temp.path();
  fs::create_directories(dir / "home" / "me");
  std::ofstream(dir / "home" / "me" / "My Notes.txt", std::ios::binary) << "Hi there\r\n";
  std::ofstream(dir / "home" / "me" / "notes.txt", std::ios::binary) << "Plain one\r\n";
  fs::create_directories(dir / "screens");
  chmod(dir.c_str(), 0755);
  chmod((dir / "home").c_str(), 0755);
  chmod((dir / "screens").c_str(), 0777);
  // 0311: its owner (a test run by an ordinary user) cannot list it either.
  chmod((dir / "home" / "me").c_str(), 0311);

  struct Case {
    const char* what;
    fs::path cwd;
    std::string file;
    const char* typed;
    const char* host = "lfn";
  };
  const Case cases[] = {
      {"by its absolute path", "/", (dir / "home" / "me" / "My Notes.txt").string(), "Hi there"},
      {"from inside the directory", dir / "home" / "me", "notes.txt", "Plain one"},
      // Plain DOS has no long names: the path goes by short names, and the
      // unlisted directory's 8.3 name is taken as it stands.
      {"by its absolute path on plain DOS", "/", (dir / "home" / "me" / "notes.txt").string(),
       "Plain one", "plain"},
      {"from inside the directory on plain DOS", dir / "home" / "me", "notes.txt", "Plain one",
       "plain"},
  };
  for (const Case& c : cases) {
    const auto [exit_code, output] =
        RunShell("cd " + Quote(c.cwd.string()) + " && " + prefix + Quote(TICKWAVE_BINARY) +
                 " --headless --keys=SPACE --host=" + c.host + " " +
                 Quote("--screens=" + (dir / "screens").string()) + " " + Quote(c.file) + " f");
    EXPECT_EQ(exit_code, 0) << c.what << ": " << output;
    std::ifstream screen(dir / "screens" / "001.json", std::ios::binary);
    std::stringstream text;
    text << screen.rdbuf();
    EXPECT_NE(text.str().find(std::string("\"text\":[\"") + c.typed), std::string::npos)
        << c.what << ": " << text.str().substr(0, 200);
    for (const auto& entry : fs::directory_iterator(dir / "screens")) fs::remove(entry.path());
  }
  // Plain DOS needs a short name, which a directory that cannot be listed
  // hides: the run fails, and the host line says why, where cat would
  // read the file.
  const auto [exit_code, output] =
      RunShell(prefix + Quote(TICKWAVE_BINARY) + " --headless --host=plain " +
               Quote((dir / "home" / "me" / "My Notes.txt").string()));
  EXPECT_EQ(exit_code, Code(ExitCode::OpenFailed)) << output;
  EXPECT_NE(output.find((dir / "home" / "me").string() +
                        " cannot be listed, so the simulated DOS knows no short name"),
            std::string::npos)
      << output;
  chmod((dir / "home" / "me").c_str(), 0755);
}

}  // namespace
