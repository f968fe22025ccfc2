// Live runs of tickwave in a pseudo-terminal: the terminal is left in the
// modes it was found in on every way out, and the last screen stays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/linux/launcher/exit_code.h"
#include "support/temp_directory.h"

namespace {

using host::Code;
using host::ExitCode;

class LiveTerminal : public ::testing::Test {
 protected:
  // `as_job`: tickwave runs in a process group of its own, in the
  // foreground, under a parent that waits for it, as a shell starts a job;
  // only such a group can be stopped by SIGTSTP.
  void Start(unsigned short rows = 35, unsigned short columns = 100, bool as_job = false) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    // The modes a fresh terminal has, set before the child starts.
    int probe_master = -1, probe_slave = -1;
    ASSERT_EQ(openpty(&probe_master, &probe_slave, nullptr, nullptr, &size), 0);
    ASSERT_EQ(tcgetattr(probe_slave, &before_), 0);
    close(probe_slave);
    close(probe_master);
    child_ = forkpty(&master_, nullptr, &before_, &size);
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      const rlimit no_core{0, 0};  // the crash case leaves no core file
      setrlimit(RLIMIT_CORE, &no_core);
      if (!term_.empty()) setenv("TERM", term_.c_str(), 1);
      for (int signal_number : ignored_) signal(signal_number, SIG_IGN);
      if (as_job) RunAsJob();
      std::vector<char*> argv = {const_cast<char*>(TICKWAVE_BINARY),
                                 const_cast<char*>("--audio=off")};
      for (std::string& argument : arguments_) argv.push_back(argument.data());
      argv.push_back(nullptr);
      execv(TICKWAVE_BINARY, argv.data());
      _exit(127);
    }
  }
  // In the forked child: forks tickwave's process, makes it the terminal's
  // foreground group, and ends with its exit code.
  static void RunAsJob() {
    const pid_t job = fork();
    if (job < 0) _exit(126);
    if (job == 0) {
      setpgid(0, 0);
      signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(STDIN_FILENO, getpid());
      signal(SIGTTOU, SIG_DFL);
      execl(TICKWAVE_BINARY, TICKWAVE_BINARY, "--audio=off", static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(job, job);
    int status = 0;
    while (waitpid(job, &status, 0) < 0) {
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }

  // Whether process `pid` is stopped, waiting up to five seconds for it.
  static bool BecomesStopped(pid_t pid) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      std::getline(stat, line);
      const size_t name_end = line.rfind(')');
      if (name_end != std::string::npos && line.size() > name_end + 2 &&
          line[name_end + 2] == 'T') {
        return true;
      }
      usleep(10000);
    }
    return false;
  }

  void TearDown() override {
    if (child_ > 0 && waitpid(child_, nullptr, WNOHANG) == 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  // Reads until `text` has come (true) or five seconds have passed.
  bool ReadUntil(const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (output_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buffer[4096];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return output_.find(text) != std::string::npos;
        output_.append(buffer, static_cast<size_t>(n));
      }
    }
    return true;
  }

  void ExpectModesAsBefore() {
    termios after{};
    ASSERT_EQ(tcgetattr(master_, &after), 0);
    EXPECT_EQ(after.c_lflag, before_.c_lflag);
    EXPECT_EQ(after.c_iflag, before_.c_iflag);
    EXPECT_EQ(after.c_oflag, before_.c_oflag);
    EXPECT_EQ(after.c_cflag, before_.c_cflag);
  }

  // Waits for the run to end; its wait status.
  int WaitForEnd() {
    int status = -1;
    if (waitpid(child_, &status, 0) != child_) ADD_FAILURE() << "the run could not be waited for";
    return status;
  }
  static bool ExitedWith(int status, int code) {
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
  }

  void Type(const char* keys) {
    ASSERT_GT(write(master_, keys, std::char_traits<char>::length(keys)), 0);
  }

  std::vector<std::string> arguments_;  // after --audio=off (not for as_job)
  std::string term_;                    // TERM for the run; "" as inherited
  std::vector<int> ignored_;            // signals the parent sets to be ignored
  int master_ = -1;
  pid_t child_ = -1;
  termios before_{};
  std::string output_;
};

TEST_F(LiveTerminal, NormalEndRestoresAndLeavesTheLastScreen) {
  Start();
  ASSERT_TRUE(ReadUntil("\x1b[?1049h"));
  ASSERT_TRUE(ReadUntil("space"));
  Type(" ");
  ASSERT_TRUE(ReadUntil("Published"));  // the second help page
  Type(" ");
  const int status = WaitForEnd();
  ReadUntil("\x1b[?1049l");
  ReadUntil("continue.\x1b[0m\r\n");  // the last rows, written after leaving
  EXPECT_TRUE(ExitedWith(status, 0));
  const size_t left = output_.rfind("\x1b[?1049l");
  ASSERT_NE(left, std::string::npos);
  EXPECT_NE(output_.find("Published", left), std::string::npos);
  ExpectModesAsBefore();
}

// Every signal that ends a process by default, not only the usual three.
TEST_F(LiveTerminal, SignalsRestoreTheTerminalAndStillEndTheRun) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGSEGV, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
                            SIGQUIT, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGRTMIN + 1}) {
    output_.clear();
    Start();
    ASSERT_TRUE(ReadUntil("space")) << signal_number;  // raw mode, alternate screen
    kill(child_, signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(child_, &status, 0), child_);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << signal_number;
    ReadUntil("\x1b[?1049l");
    EXPECT_NE(output_.find("\x1b[?1049l"), std::string::npos) << signal_number;
    ExpectModesAsBefore();
    close(master_);
    master_ = -1;
  }
}

// SIGTERM while the terminal takes no output (its output stopped, as by
// XOFF, or a terminal nobody reads): the restore does not wait for it, and
// the process ends of the signal at once.
TEST_F(LiveTerminal, SignalEndsTheRunAlsoWhenTheTerminalTakesNoOutput) {
  Start();
  ASSERT_TRUE(ReadUntil("space"));
  const int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  ASSERT_EQ(tcflow(slave, TCOOFF), 0);
  kill(child_, SIGTERM);
  int status = 0;
  pid_t ended = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while ((ended = waitpid(child_, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < until) {
    usleep(10000);
  }
  tcflow(slave, TCOON);
  close(slave);
  ASSERT_EQ(ended, child_) << "still running 3 s after SIGTERM";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  ExpectModesAsBefore();
}

// A signal the parent set to be ignored (nohup, a shell's background job)
// does not end the run: it goes on and ends when the program does.
TEST_F(LiveTerminal, SignalsTheParentIgnoresStayIgnored) {
  ignored_ = {SIGHUP, SIGINT, SIGUSR1};
  Start();
  ASSERT_TRUE(ReadUntil("space"));
  for (int signal_number : ignored_) kill(child_, signal_number);
  usleep(100000);
  ASSERT_EQ(waitpid(child_, nullptr, WNOHANG), 0) << "an ignored signal ended the run";
  Type(" ");
  ASSERT_TRUE(ReadUntil("Published"));
  Type(" ");
  EXPECT_TRUE(ExitedWith(WaitForEnd(), 0));
  ExpectModesAsBefore();
}

// A terminal narrower than the screen cannot show it: the message instead
// must tell the keys that still go on, since ESC does not end a help page
// and Ctrl+C is a key.
TEST_F(LiveTerminal, NarrowTerminalTellsTheKeyThatTurnsAHelpPage) {
  Start(24, 79);
  ASSERT_TRUE(ReadUntil("this terminal is 79x24"));
  ASSERT_TRUE(ReadUntil("space"));
  Type(" ");
  Type(" ");
  EXPECT_TRUE(ExitedWith(WaitForEnd(), 0));
  ExpectModesAsBefore();
}

// The common 80x24 terminal is one row short of the help pages' screen; the
// pages' blank last rows are left out, so both pages show whole.
TEST_F(LiveTerminal, ShortTerminalShowsTheHelpPages) {
  Start(24, 80);
  ASSERT_TRUE(ReadUntil("Press space to continue."));
  Type(" ");
  ASSERT_TRUE(ReadUntil("Published"));
  Type(" ");
  EXPECT_TRUE(ExitedWith(WaitForEnd(), 0));
  ExpectModesAsBefore();
}

// A stop, from outside or by the terminal's suspend key (which raw mode
// hands over as a byte), gives the shell the terminal as it was found;
// after SIGCONT the run takes it back, draws its screen anew and goes on.
TEST_F(LiveTerminal, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  for (const bool by_key : {false, true}) {
    output_.clear();
    Start(35, 100, /*as_job=*/true);
    ASSERT_TRUE(ReadUntil("space"));
    const pid_t job = tcgetpgrp(master_);
    ASSERT_GT(job, 0);
    ASSERT_NE(job, child_);
    output_.clear();
    if (by_key) {
      Type("\x1a");
    } else {
      kill(job, SIGTSTP);
    }
    ASSERT_TRUE(BecomesStopped(job)) << by_key;
    EXPECT_TRUE(ReadUntil("\x1b[?1049l")) << by_key;
    ExpectModesAsBefore();

    output_.clear();
    kill(job, SIGCONT);
    ASSERT_TRUE(ReadUntil("\x1b[?1049h")) << by_key;
    EXPECT_TRUE(ReadUntil("Press space to continue.")) << by_key;  // the whole page again
    termios resumed{};
    ASSERT_EQ(tcgetattr(master_, &resumed), 0);
    EXPECT_EQ(resumed.c_lflag & (ICANON | ECHO | ISIG), 0u);
    // The suspend key was not the program's: space still turns page one.
    Type(" ");
    ASSERT_TRUE(ReadUntil("Published")) << by_key;
    Type(" ");
    EXPECT_TRUE(ExitedWith(WaitForEnd(), 0)) << by_key;
    ExpectModesAsBefore();
    close(master_);
    master_ = -1;
  }
}

// Ctrl+C is the program's key; a second one within two seconds ends the
// run at once, with the terminal given back and exit code 130.
TEST_F(LiveTerminal, CtrlCTwiceEndsTheRunWithCode130) {
  Start();
  ASSERT_TRUE(ReadUntil("space"));
  Type("\x03");
  usleep(200 * 1000);
  EXPECT_EQ(waitpid(child_, nullptr, WNOHANG), 0);  // one is only a key
  Type("\x03");
  const int status = WaitForEnd();
  EXPECT_TRUE(ExitedWith(status, Code(ExitCode::CtrlCPair))) << status;
  EXPECT_TRUE(ReadUntil("\x1b[?1049l"));
  ExpectModesAsBefore();
}

// A key typed while the text is typed is read where the machine's sleeps
// end: ESC at the slow speed, which would type this text for minutes,
// brings the farewell within moments, and its key ends the run.
TEST_F(LiveTerminal, EscWhileTypingEndsTheTypingAtOnce) {
  const test_support::TempDirectory dir("live_esc_");
  const std::string file = dir.Host("long.txt");
  std::ofstream(file) << std::string(2000, 'x') << "\n";
  arguments_ = {file, "s"};
  Start();
  ASSERT_TRUE(ReadUntil("xxx"));
  const auto typed = std::chrono::steady_clock::now();
  Type("\x1b");
  ASSERT_TRUE(ReadUntil("PRESS ANY KEY"));
  const auto answered_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - typed)
                               .count();
  EXPECT_LT(answered_ms, 3000);
  Type(" ");
  EXPECT_TRUE(ExitedWith(WaitForEnd(), 0));
}

// After a long wait for a key the key is answered at once: the time the
// user took is not slept off afterwards (it was: an idle minute, then a
// key, froze the run for another minute).
TEST_F(LiveTerminal, KeyAfterIdleTimeIsAnsweredAtOnce) {
  const test_support::TempDirectory dir("live_idle_");
  const std::string file = dir.Host("short.txt");
  std::ofstream(file) << "ab\n";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* waiting;  // shown while the program waits for the key
    const char* answer;   // "" for the end of the run
  };
  const Case cases[] = {
      {"help page", {}, "Press space to continue.", "Published"},
      {"farewell", {file, "f"}, "PRESS ANY KEY", ""},
  };
  for (const Case& c : cases) {
    output_.clear();
    arguments_ = c.arguments;
    Start();
    ASSERT_TRUE(ReadUntil(c.waiting)) << c.name;
    usleep(3'000'000);
    output_.clear();
    const auto typed = std::chrono::steady_clock::now();
    Type(" ");
    if (*c.answer != '\0') {
      ASSERT_TRUE(ReadUntil(c.answer)) << c.name;
    } else {
      EXPECT_TRUE(ExitedWith(WaitForEnd(), 0)) << c.name;
    }
    const auto answered_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - typed)
                                 .count();
    EXPECT_LT(answered_ms, 300) << c.name;
    if (waitpid(child_, nullptr, WNOHANG) == 0) kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
    close(master_);
    master_ = -1;
  }
}

// The first Ctrl+C says how to leave, outside the PC's screen: in the
// window title (the one before kept on the title stack) and on the row
// below the screen, both taken away after two seconds.
TEST_F(LiveTerminal, FirstCtrlCSaysHowToLeaveForTwoSeconds) {
  Start();
  ASSERT_TRUE(ReadUntil("Press space to continue."));
  output_.clear();
  const auto pressed = std::chrono::steady_clock::now();
  Type("\x03");
  ASSERT_TRUE(ReadUntil("\x1b[22;0t\x1b]0;Ctrl+C again to quit\x07"));
  EXPECT_TRUE(
      ReadUntil("H\x1b[0m\x1b[2KCtrl+C again to quit\x1b"
                "8"));
  ASSERT_TRUE(ReadUntil("\x1b[23;0t"));  // the title taken back
  const auto shown_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - pressed)
                            .count();
  EXPECT_GE(shown_ms, 1900);
  EXPECT_LT(shown_ms, 3000);
  Type(" ");  // the run goes on: a Ctrl+C alone is only the program's key
  ASSERT_TRUE(ReadUntil("Published"));
  Type(" ");
  EXPECT_TRUE(ExitedWith(WaitForEnd(), 0));
  ExpectModesAsBefore();
}

// A run ended while the notice is up gives the title back too.
TEST_F(LiveTerminal, SignalDuringTheCtrlCNoticeGivesTheTitleBack) {
  Start();
  ASSERT_TRUE(ReadUntil("Press space to continue."));
  Type("\x03");
  ASSERT_TRUE(ReadUntil("\x1b]0;Ctrl+C again to quit\x07"));
  output_.clear();
  kill(child_, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child_, &status, 0), child_);
  ASSERT_TRUE(ReadUntil("\x1b[?1049l"));
  const size_t title_back = output_.find("\x1b[23;0t");
  ASSERT_NE(title_back, std::string::npos);
  EXPECT_LT(title_back, output_.find("\x1b[?1049l"));
  ExpectModesAsBefore();
}

// A live film killed in its first seconds, as soon as the text is being
// typed: its header is in the file, so it plays (empty) and a later run
// knows it for a film of tickwave's.
TEST_F(LiveTerminal, FilmKilledInItsFirstSecondsHasItsHeader) {
  test_support::TempDirectory dir("tickwave-live-");
  std::string text;
  for (int line = 0; line < 100; ++line) text += "A line of a long text, typed for a while.\r\n";
  dir.WriteFile("long.txt", text);
  const bool have_ffprobe = std::system("command -v ffprobe >/dev/null 2>&1") == 0;
  for (const std::string film : {"killed.mp4", "killed.webm"}) {
    SCOPED_TRACE(film);
    output_.clear();
    arguments_ = {"--video=" + dir.Host(film), dir.Host("long.txt")};
    Start();
    ASSERT_TRUE(ReadUntil("A line")) << output_;
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
    close(master_);
    master_ = -1;
    const std::string bytes = dir.ReadFile(film);
    if (film.ends_with(".mp4")) {
      // ftyp, then the whole moov: the streams and their start.
      const auto box_bytes = [&bytes](size_t at) {
        return size_t{uint8_t(bytes[at])} << 24 | size_t{uint8_t(bytes[at + 1])} << 16 |
               size_t{uint8_t(bytes[at + 2])} << 8 | size_t{uint8_t(bytes[at + 3])};
      };
      ASSERT_GE(bytes.size(), 8u);
      ASSERT_EQ(bytes.substr(4, 4), "ftyp");
      const size_t moov_at = box_bytes(0);
      ASSERT_LE(moov_at + 8, bytes.size()) << "no index after the ftyp box";
      ASSERT_EQ(bytes.substr(moov_at + 4, 4), "moov");
      EXPECT_LE(moov_at + box_bytes(moov_at), bytes.size()) << "the index is cut";
    } else {
      ASSERT_GE(bytes.size(), 4u);
      EXPECT_EQ(bytes.substr(0, 4), "\x1a\x45\xdf\xa3");
    }
    if (have_ffprobe) {
      const std::string probe = "ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '" +
                                dir.Host(film) + "' 2>&1";
      std::FILE* pipe = popen(probe.c_str(), "r");
      ASSERT_NE(pipe, nullptr);
      char read_back[256] = {};
      const size_t n = std::fread(read_back, 1, sizeof read_back - 1, pipe);
      EXPECT_EQ(pclose(pipe), 0) << std::string(read_back, n);
      EXPECT_EQ(std::string(read_back, n), "video\naudio\n");
    }
  }
}

// A terminal that cannot move its cursor gets a message and the hint,
// and is never taken.
TEST_F(LiveTerminal, DumbTerminalIsToldToUseHeadless) {
  term_ = "dumb";
  Start();
  const int status = WaitForEnd();
  ReadUntil("--headless");
  EXPECT_NE(output_.find("TERM=dumb) cannot move its cursor"), std::string::npos) << output_;
  EXPECT_NE(output_.find("--headless"), std::string::npos) << output_;
  EXPECT_EQ(output_.find("\x1b["), std::string::npos) << output_;
  EXPECT_TRUE(ExitedWith(status, Code(ExitCode::HostFailure))) << status;
  ExpectModesAsBefore();
}

}  // namespace
