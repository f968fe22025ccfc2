// What a new user meets first, live on a pseudo-terminal: the README's
// first command as written there, and the lines tickwave says after a run.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A shell command run on a pseudo-terminal of 100x35 in `cwd`, its output
// read as it comes. No sound reaches the machine's speakers: SDL is given
// `audio_driver`.
class PtyCommand {
 public:
  PtyCommand(const std::string& command, const fs::path& cwd, const char* audio_driver) {
    winsize size{};
    size.ws_row = 35;
    size.ws_col = 100;
    child_ = forkpty(&master_, nullptr, nullptr, &size);
    if (child_ == 0) {
      if (chdir(cwd.c_str()) != 0) _exit(126);
      setenv("SDL_AUDIODRIVER", audio_driver, 1);
      setenv("TERM", "xterm", 1);
      // scripts/run builds and starts the tree the tests were built in.
      setenv("TICKWAVE_BUILD_DIR", fs::path(TICKWAVE_BINARY).parent_path().c_str(), 1);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PtyCommand() {
    if (child_ > 0 && waitpid(child_, nullptr, WNOHANG) == 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  PtyCommand(const PtyCommand&) = delete;
  PtyCommand& operator=(const PtyCommand&) = delete;

  bool started() const { return child_ > 0; }

  // Reads until `text` has come (true), the terminal closes or `seconds`
  // have passed.
  bool ReadUntil(const std::string& text, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (output_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0 && !ReadAvailable(0)) return false;  // the terminal closed
    }
    return true;
  }
  // Reads what comes within `ms`; false when nothing came.
  bool ReadAvailable(int ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    return true;
  }
  void Type(const std::string& keys) { ASSERT_GT(write(master_, keys.data(), keys.size()), 0); }
  // The exit code, -1 for a run that did not end by itself within 10 s.
  int ExitCode() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(child_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) return -1;
      ReadAvailable(10);  // keeps the terminal drained
    }
    child_ = -1;
    while (ReadAvailable(50)) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& output() const { return output_; }

 private:
  int master_ = -1;
  pid_t child_ = -1;
  std::string output_;
};

// The first line of the README's first sh block, its comment dropped.
std::string ReadmeFirstCommand() {
  std::ifstream readme(fs::path(TICKWAVE_SOURCE_DIR) / "README.md");
  std::string line;
  while (std::getline(readme, line) && line != "```sh") {
  }
  if (!std::getline(readme, line)) return "";
  line = line.substr(0, line.find(" #"));
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Exactly as written, from the top of the tree: a file the repository has,
// typed to its end, the farewell screen closed with a key.
TEST(FirstRun, TheReadmesFirstCommandTypesItsFile) {
  const std::string command = ReadmeFirstCommand();
  ASSERT_EQ(command.rfind("scripts/run ", 0), 0u) << "the README begins with: " << command;
  PtyCommand run(command, TICKWAVE_SOURCE_DIR, "dummy");
  ASSERT_TRUE(run.started());
  // It may build first (at most a no-op build in a built tree).
  ASSERT_TRUE(run.ReadUntil("\x1b[?1049h", 120)) << run.output();
  ASSERT_TRUE(run.ReadUntil("RETURN TO SYSTEM.", 30)) << run.output();
  run.Type(" ");
  EXPECT_EQ(run.ExitCode(), 0) << run.output();
  const size_t left = run.output().rfind("\x1b[?1049l");
  ASSERT_NE(left, std::string::npos) << run.output();
  EXPECT_NE(run.output().find("Bye!", left), std::string::npos) << "the last screen stays";
}

// Without a sound device the run is silent and says so, after the run's
// own lines: the reason of a failed open and a word taken for no speed
// come first.
TEST(FirstRun, TheNoSoundNoticeComesLast) {
  PtyCommand run(std::string("'") + TICKWAVE_BINARY + "' missing.txt b.txt",
                 fs::temp_directory_path(), "no-such-driver");
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.ExitCode(), 5) << run.output();
  const std::string& out = run.output();
  const size_t left = out.rfind("\x1b[?1049l");
  const size_t reason = out.find("tickwave: missing.txt: No such file or directory");
  const size_t speed = out.find("tickwave: \"b.txt\" is no speed word");
  const size_t sound = out.find("tickwave: no sound: ");
  ASSERT_NE(left, std::string::npos) << out;
  ASSERT_NE(reason, std::string::npos) << out;
  ASSERT_NE(speed, std::string::npos) << out;
  ASSERT_NE(sound, std::string::npos) << out;
  EXPECT_LT(left, reason);
  EXPECT_LT(reason, speed);
  EXPECT_LT(speed, sound);
}

}  // namespace
