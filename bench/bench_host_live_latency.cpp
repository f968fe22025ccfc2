// links: tw_pcsim
// Two waits a user of build/tickwave sees in a pseudo-terminal:
//
// - key to screen after idle time: the help pages wait for space; after
//   1 s and 10 s of idle time (and 60 s with --long) space is typed, and
//   the time until the second page's text reaches the terminal is the
//   figure;
// - time to the first screen: from the fork that starts tickwave to its
//   first picture (the cleared screen) and to the whole first help page on
//   the terminal (the page is written by then in simulated time, some 10
//   ms after the start), with the sound as it comes (the default device,
//   or none) and with --audio=off.
//
// Each figure is the median of a few runs, in milliseconds.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class LiveRun {
 public:
  explicit LiveRun(const std::string& tickwave, bool audio_off) {
    winsize size{};
    size.ws_row = 35;
    size.ws_col = 100;
    started_ = Clock::now();
    child_ = forkpty(&master_, nullptr, nullptr, &size);
    if (child_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      if (audio_off) {
        execl(tickwave.c_str(), tickwave.c_str(), "--audio=off", static_cast<char*>(nullptr));
      } else {
        execl(tickwave.c_str(), tickwave.c_str(), static_cast<char*>(nullptr));
      }
      _exit(127);
    }
  }
  ~LiveRun() {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;

  // Reads until `text` has come after what was read before; false after
  // `limit_ms`.
  bool ReadUntil(const char* text, int limit_ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(limit_ms);
    const size_t from = searched_;
    while (output_.find(text, from) == std::string::npos) {
      if (Clock::now() > until) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 5) > 0) {
        char buffer[4096];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return false;
        output_.append(buffer, static_cast<size_t>(n));
      }
    }
    searched_ = output_.find(text, from) + std::strlen(text);
    return true;
  }
  // Reads and drops what comes for `ms`.
  void Drain(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) {
        char buffer[4096];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return;
        output_.append(buffer, static_cast<size_t>(n));
      }
    }
    searched_ = output_.size();
  }
  bool Type(const char* keys) {
    return write(master_, keys, std::strlen(keys)) == static_cast<ssize_t>(std::strlen(keys));
  }
  Clock::time_point started() const { return started_; }

 private:
  pid_t child_ = -1;
  int master_ = -1;
  Clock::time_point started_;
  std::string output_;
  size_t searched_ = 0;
};

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Space after `idle_s` on the first help page, to the second page's text.
double KeyLatencyMs(const std::string& tickwave, int idle_s) {
  LiveRun run(tickwave, /*audio_off=*/true);
  if (!run.ReadUntil("Press space to continue.", 5000)) return -1;
  run.Drain(idle_s * 1000);
  const auto typed = Clock::now();
  if (!run.Type(" ")) return -1;
  if (!run.ReadUntil("Published", 120'000)) return -1;
  return std::chrono::duration<double, std::milli>(Clock::now() - typed).count();
}

struct FirstScreen {
  double cleared_ms = -1;
  double page_ms = -1;
};

FirstScreen FirstScreenMs(const std::string& tickwave, bool audio_off) {
  LiveRun run(tickwave, audio_off);
  FirstScreen first;
  if (!run.ReadUntil("\x1b[r\x1b[0m\x1b[2J", 5000)) return first;  // the renderer's first
  first.cleared_ms = MsSince(run.started());
  if (!run.ReadUntil("Press space to continue.", 5000)) return first;
  first.page_ms = MsSince(run.started());
  return first;
}

}  // namespace

int main(int argc, char** argv) {
  std::string tickwave = TICKWAVE_BINARY;
  bool long_idle = false;
  int runs = 3;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--long") == 0) {
      long_idle = true;
    } else if (std::strncmp(argv[i], "--runs=", 7) == 0) {
      runs = std::max(1, std::atoi(argv[i] + 7));
    } else {
      tickwave = argv[i];
    }
  }
  std::printf("key to screen after idle time (help page, space), median of %d, ms:\n", runs);
  std::vector<int> idles = {1, 10};
  if (long_idle) idles.push_back(60);
  for (int idle_s : idles) {
    std::vector<double> figures;
    for (int r = 0; r < runs; ++r) figures.push_back(KeyLatencyMs(tickwave, idle_s));
    std::printf("  idle %2d s: %9.1f\n", idle_s, Median(figures));
    std::fflush(stdout);
  }
  std::printf("time to the first screen from the fork, median of %d, ms:\n", 5);
  std::printf("  %-13s %9s %9s\n", "", "cleared", "help page");
  for (bool audio_off : {false, true}) {
    std::vector<double> cleared, page;
    for (int r = 0; r < 5; ++r) {
      const FirstScreen first = FirstScreenMs(tickwave, audio_off);
      cleared.push_back(first.cleared_ms);
      page.push_back(first.page_ms);
    }
    std::printf("  %-13s %9.1f %9.1f\n", audio_off ? "--audio=off" : "sound as is", Median(cleared),
                Median(page));
  }
  // For comparison: the same before simulated time took the wall clock's
  // after a key wait, the screen was drawn at the simulated time of the
  // program's writes and the sound was opened in the background (idle 1 s
  // and 10 s medians of 3, 60 s one run; first screens medians of 5, here
  // without a sound device).
  std::printf(
      "\nbefore:\n"
      "  idle  1 s:     953.5\n"
      "  idle 10 s:    9966.6\n"
      "  idle 60 s:   59957.9\n"
      "                  cleared help page\n"
      "  sound as is       121.3     121.6\n"
      "  --audio=off        14.3      14.6\n");
  return 0;
}
