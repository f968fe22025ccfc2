// links: pthread
// What a long idle wait costs a live run of build/tickwave in a
// pseudo-terminal, with the sound on and off: the first help page waits
// for space; after 1, 60 and 600 s (--short: 1 and 60) space is typed, and
// the figures are the time until the second page's text reaches the
// terminal and the run's peak memory (VmHWM) after it.
//
// "sound on" runs with SDL_AUDIODRIVER=dummy: the sound is asked for and
// no device is found, as on a machine without a sound card. All runs go
// side by side, each in its own terminal, so the bench takes as long as the
// longest wait.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "proc_figures.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figure {
  int idle_s = 0;
  bool sound = false;
  double first_ms = -1;    // the first byte of the answer
  double latency_ms = -1;  // the next page's text
  long peak_kb = -1;
};

long PeakKb(pid_t pid) { return ProcStatusNumber(pid, "VmHWM:"); }

// Reads from `fd` into `output` until `text` appears after `from`, or the
// time is up.
bool ReadUntil(int fd, std::string& output, size_t& from, const char* text,
               Clock::time_point until) {
  while (output.find(text, from) == std::string::npos) {
    if (Clock::now() > until) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) {
      char buffer[4096];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) return false;
      output.append(buffer, static_cast<size_t>(n));
    }
  }
  from = output.find(text, from) + std::strlen(text);
  return true;
}

void Measure(const std::string& tickwave, Figure& figure) {
  winsize size{};
  size.ws_row = 35;
  size.ws_col = 100;
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child == 0) {
    setenv("TERM", "xterm-256color", 1);
    if (figure.sound) {
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      execl(tickwave.c_str(), tickwave.c_str(), static_cast<char*>(nullptr));
    } else {
      execl(tickwave.c_str(), tickwave.c_str(), "--audio=off", static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  std::string output;
  size_t from = 0;
  if (ReadUntil(master, output, from, "Press space to continue.",
                Clock::now() + std::chrono::seconds(5))) {
    // Idle: what comes is read and dropped.
    const auto wake = Clock::now() + std::chrono::seconds(figure.idle_s);
    ReadUntil(master, output, from, "\x01never\x01", wake);
    from = output.size();
    const auto typed = Clock::now();
    const bool sent = write(master, " ", 1) == 1;
    if (sent && ReadUntil(master, output, from, "\x1b", typed + std::chrono::seconds(600))) {
      figure.first_ms = std::chrono::duration<double, std::milli>(Clock::now() - typed).count();
    }
    if (sent && ReadUntil(master, output, from, "Published", typed + std::chrono::seconds(600))) {
      figure.latency_ms = std::chrono::duration<double, std::milli>(Clock::now() - typed).count();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    figure.peak_kb = PeakKb(child);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(master);
}

}  // namespace

int main(int argc, char** argv) {
  std::string tickwave = TICKWAVE_BINARY;
  std::vector<int> idles = {1, 60, 600};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--short") == 0) {
      idles = {1, 60};
    } else {
      tickwave = argv[i];
    }
  }
  std::vector<Figure> figures;
  for (bool sound : {true, false}) {
    for (int idle_s : idles) figures.push_back(Figure{idle_s, sound});
  }
  std::vector<std::thread> runs;
  for (Figure& figure : figures) runs.emplace_back(Measure, tickwave, std::ref(figure));
  for (std::thread& run : runs) run.join();
  std::printf(
      "key after idle time (help page, space): to the answer's first byte and to the next\n"
      "page's text (\"Published\", written 1.1 ms of simulated time after the key), peak "
      "memory\n");
  std::printf("  %-26s %12s %12s %10s\n", "", "first ms", "text ms", "peak MB");
  for (const Figure& f : figures) {
    const std::string label = std::string(f.sound ? "sound on (no device)" : "--audio=off") + ", " +
                              std::to_string(f.idle_s) + " s";
    std::printf("  %-26s %12.1f %12.1f %10.1f\n", label.c_str(), f.first_ms, f.latency_ms,
                f.peak_kb / 1024.0);
  }
  // The same before a long idle gap's sound was left unrendered when no
  // device plays it (and before each write's picture was drawn at its own
  // time: the next page's text came with the answer's first byte, early).
  std::printf(
      "\nbefore:\n"
      "  sound on (no device), 1 s            -          1.2       11.0\n"
      "  sound on (no device), 60 s           -         23.2       25.5\n"
      "  sound on (no device), 600 s          -        203.7      162.2\n"
      "  --audio=off, 1 s                     -          0.6        9.6\n"
      "  --audio=off, 60 s                    -          0.6        9.9\n"
      "  --audio=off, 600 s                   -          0.4        9.9\n");
  return 0;
}
