// links: tw_frontend_linux
// Host CPU per second of a live run at the middle speed: build/tickwave
// types a text file in a pseudo-terminal for a few seconds of wall-clock
// time, then gets ESC and a key; the child's user and system time over
// its wall-clock time is the figure. Also the terminal bytes it wrote per
// second. The pacing sleeps while the program waits on the clock, so the
// figure is the cost of drawing, reading keys and rendering sound.
// Beside it, in the same run, pv -L copies the same text into a
// pseudo-terminal at the byte rate that tickwave types it at the middle
// speed (taken from a headless --cast): the CPU share of a program that
// does no more than hand bytes on at that rate. And the floor of drawing
// each byte at its own time: a program that only sleeps until each byte's
// time and writes that one byte to a raw pseudo-terminal, as the live run
// must at least (pv hands on several bytes a write, when it likes). All
// with their wake-ups (voluntary context switches) per byte typed.
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "proc_figures.h"

namespace {

namespace fs = std::filesystem;

struct LiveFigures {
  double wall_s = 0;
  double cpu_s = 0;
  uint64_t terminal_bytes = 0;
  uint64_t wakeups = 0;  // voluntary context switches
  // While typing, from 1.5 s after the start to the end of the typing
  // time (start-up, ESC and the farewell left out).
  double window_s = 0;
  double window_cpu_s = 0;
  uint64_t window_wakeups = 0;
  uint64_t window_bytes = 0;
};

// Reads what the child writes for `seconds` (so it never blocks on output).
uint64_t Drain(int fd, double seconds) {
  uint64_t total = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  char buffer[65536];
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10) > 0) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      total += static_cast<uint64_t>(n);
    }
  }
  return total;
}

// The CPU time a process has run (its schedstat, in nanoseconds) and its
// voluntary context switches.
struct ProcessSample {
  double cpu_s = 0;
  uint64_t wakeups = 0;
};
ProcessSample Sample(pid_t pid) {
  ProcessSample sample;
  sample.cpu_s = ProcCpuSeconds(pid);
  const long switches = ProcStatusNumber(pid, "voluntary_ctxt_switches:");
  sample.wakeups = switches < 0 ? 0 : static_cast<uint64_t>(switches);
  return sample;
}

// Drains `fd` for `seconds`, with the window of steady typing measured.
uint64_t DrainMeasured(pid_t pid, int fd, double seconds, LiveFigures& figures) {
  constexpr double kSettle_s = 1.5;
  uint64_t total = Drain(fd, kSettle_s);
  const ProcessSample before = Sample(pid);
  const auto from = std::chrono::steady_clock::now();
  const uint64_t window = Drain(fd, seconds - kSettle_s);
  const ProcessSample after = Sample(pid);
  figures.window_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
  figures.window_cpu_s = after.cpu_s - before.cpu_s;
  figures.window_wakeups = after.wakeups - before.wakeups;
  figures.window_bytes = window;
  return total + window;
}

double CpuOf(const rusage& usage) {
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

// A child in a new 100x35 pseudo-terminal (0 in the child), its master
// side in `fd`.
pid_t ForkInTerminal(int& fd) {
  winsize size{};
  size.ws_row = 35;
  size.ws_col = 100;
  return forkpty(&fd, nullptr, nullptr, &size);
}

// Waits for `child` (started at `start`, its terminal `fd`, closed here)
// and fills in its whole run's figures; returns its wait status.
int Reap(pid_t child, int fd, std::chrono::steady_clock::time_point start, LiveFigures& figures) {
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  close(fd);
  figures.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figures.cpu_s = CpuOf(usage);
  figures.wakeups = static_cast<uint64_t>(usage.ru_nvcsw);
  return status;
}

LiveFigures LiveRun(const std::string& tickwave, const std::string& file,
                    const std::vector<std::string>& options, double seconds) {
  int fd = -1;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ForkInTerminal(fd);
  if (child == 0) {
    std::vector<const char*> argv = {tickwave.c_str()};
    for (const std::string& option : options) argv.push_back(option.c_str());
    argv.push_back(file.c_str());
    argv.push_back("m");
    argv.push_back(nullptr);
    execv(tickwave.c_str(), const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  LiveFigures figures;
  figures.terminal_bytes = DrainMeasured(child, fd, seconds, figures);
  const char esc = 0x1B;
  ssize_t ignored = write(fd, &esc, 1);
  figures.terminal_bytes += Drain(fd, 0.5);
  ignored = write(fd, " ", 1);
  (void)ignored;
  figures.terminal_bytes += Drain(fd, 0.5);
  Reap(child, fd, start, figures);
  return figures;
}

// pv -L `rate` copying `file` into a pseudo-terminal for `seconds`, then
// stopped.
LiveFigures PvRun(const std::string& file, double rate, double seconds) {
  int fd = -1;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ForkInTerminal(fd);
  if (child == 0) {
    const std::string limit = std::to_string(static_cast<long>(rate + 0.5));
    execlp("pv", "pv", "-q", "-L", limit.c_str(), file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  LiveFigures figures;
  figures.terminal_bytes = DrainMeasured(child, fd, seconds, figures);
  kill(child, SIGTERM);
  const int status = Reap(child, fd, start, figures);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) figures.wall_s = 0;  // no pv
  return figures;
}

// The floor: one sleep to each byte's time and a write of that byte, at
// `rate` bytes a second into a raw pseudo-terminal, for `seconds`.
LiveFigures FloorRun(double rate, double seconds) {
  int fd = -1;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ForkInTerminal(fd);
  if (child == 0) {
    termios raw{};
    tcgetattr(1, &raw);
    cfmakeraw(&raw);
    tcsetattr(1, TCSANOW, &raw);
    const int64_t step_ns = static_cast<int64_t>(1e9 / rate);
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
      next.tv_nsec += step_ns;
      while (next.tv_nsec >= 1'000'000'000) {
        next.tv_nsec -= 1'000'000'000;
        ++next.tv_sec;
      }
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
      if (write(1, "x", 1) != 1) _exit(0);
    }
  }
  LiveFigures figures;
  figures.terminal_bytes = DrainMeasured(child, fd, seconds, figures);
  kill(child, SIGTERM);
  Reap(child, fd, start, figures);
  return figures;
}

// The bytes a second that tickwave types `file` at the middle speed, from
// a headless run's cast: the file's bytes over the simulated time from the
// first byte typed (after the opening pause, the first gap of half a
// second) to the farewell.
double MiddleRate(const std::string& tickwave, const fs::path& file, const fs::path& cast) {
  const std::string command = tickwave + " --headless --keys=SPACE --cast=" + cast.string() + " " +
                              file.string() + " m >/dev/null";
  if (std::system(command.c_str()) != 0) return 0;
  std::ifstream in(cast);
  std::string line;
  std::getline(in, line);  // the header
  double previous = 0;
  double first = -1;
  double farewell = -1;
  while (std::getline(in, line)) {
    const double t = std::strtod(line.c_str() + 1, nullptr);
    if (first < 0 && t - previous >= 0.5) first = t;
    if (line.find("Bye!") != std::string::npos) farewell = t;
    previous = t;
  }
  if (first < 0 || farewell <= first) return 0;
  return static_cast<double>(fs::file_size(file)) / (farewell - first);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string tickwave =
      argc > 1
          ? argv[1]
          : (fs::canonical("/proc/self/exe").parent_path().parent_path() / "tickwave").string();
  if (!fs::exists(tickwave)) {
    std::printf("no %s: build the tickwave target first\n", tickwave.c_str());
    return 1;
  }
  // A directory of its own: other runs of the bench may go on beside it.
  std::string pattern = (fs::temp_directory_path() / "twbench_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path dir = pattern;
  const fs::path file = dir / "text.txt";
  {
    std::ofstream out(file, std::ios::binary);
    for (int line = 0; line < 200; ++line)
      out << "Line " << line << ": the quick brown fox jumps over the lazy dog.\r\n";
  }
  const double seconds = 5.0;
  // The rate at the middle speed, on a shorter copy of the same lines.
  const fs::path sample = dir / "sample.txt";
  {
    std::ofstream out(sample, std::ios::binary);
    for (int line = 0; line < 20; ++line)
      out << "Line " << line << ": the quick brown fox jumps over the lazy dog.\r\n";
  }
  const double rate = MiddleRate(tickwave, sample, dir / "sample.cast");
  std::printf("middle speed types %.0f bytes a second (headless cast)\n", rate);
  // Sound off; the sound device if there is one; the sound rendered
  // whatever the device (into a WAV file: a recording is never written to
  // a device, /dev/null included).
  const std::vector<std::vector<std::string>> runs = {
      {"--audio=off"}, {"--audio=on"}, {"--audio=off", "--wav=" + (dir / "run.wav").string()}};
  std::printf("%-36s %7s %7s %10s %10s %9s %12s\n", "while typing (1.5 s to 5 s)", "wall s",
              "cpu ms", "cpu %", "ms cpu/s", "B/s out", "wake/byte");
  auto print = [](const std::string& what, const LiveFigures& f, double typed_per_s) {
    const double typed = typed_per_s * f.window_s;
    std::printf("%-36s %7.2f %7.2f %10.3f %10.3f %9.0f %12.2f\n", what.c_str(), f.window_s,
                1000.0 * f.window_cpu_s, 100.0 * f.window_cpu_s / f.window_s,
                1000.0 * f.window_cpu_s / f.window_s, f.window_bytes / f.window_s,
                typed > 0 ? f.window_wakeups / typed : 0.0);
  };
  for (const auto& options : runs) {
    const LiveFigures f = LiveRun(tickwave, file.string(), options, seconds);
    std::string audio;
    for (const std::string& option : options) audio += (audio.empty() ? "" : " ") + option;
    print("tickwave " + audio.substr(0, 27), f, rate);
    if (options.front() == "--audio=off" && options.size() == 1 && rate > 0) {
      const LiveFigures pv = PvRun(file.string(), rate, seconds);
      if (pv.wall_s == 0) {
        std::printf("pv is not installed (scripts/install-deps.sh test)\n");
      } else {
        print("pv -L " + std::to_string(static_cast<long>(rate + 0.5)) + ", same text", pv,
              pv.window_bytes / pv.window_s);
        std::printf("%-36s %7s %7s %10.2f\n", "tickwave's share / pv's", "", "",
                    (f.window_cpu_s / f.window_s) / (pv.window_cpu_s / pv.window_s));
      }
      const LiveFigures floor = FloorRun(rate, seconds);
      print("floor: a sleep and a write a byte", floor, floor.window_bytes / floor.window_s);
      std::printf("%-36s %7s %7s %10.2f\n", "tickwave's share / the floor's", "", "",
                  (f.window_cpu_s / f.window_s) / (floor.window_cpu_s / floor.window_s));
    }
    std::printf("%-36s %7.2f %7.2f %10.3f  (the whole run, start-up and farewell in it)\n", "",
                f.wall_s, 1000.0 * f.cpu_s, 100.0 * f.cpu_s / f.wall_s);
  }
  fs::remove_all(dir);
  return 0;
}
