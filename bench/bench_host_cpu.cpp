// links: tw_frontend_linux
// Host CPU per second of a live run at the middle speed: build/tickwave
// types a text file in a pseudo-terminal for a few seconds of wall-clock
// time, then gets ESC and a key; the child's user and system time over
// its wall-clock time is the figure. Also the terminal bytes it wrote per
// second. The pacing sleeps while the program waits on the clock, so the
// figure is the cost of drawing, reading keys and rendering sound.
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct LiveFigures {
  double wall_s = 0;
  double cpu_s = 0;
  uint64_t terminal_bytes = 0;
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

LiveFigures LiveRun(const std::string& tickwave, const std::string& file,
                    const std::vector<std::string>& options, double seconds) {
  winsize size{};
  size.ws_row = 35;
  size.ws_col = 100;
  int fd = -1;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = forkpty(&fd, nullptr, nullptr, &size);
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
  figures.terminal_bytes = Drain(fd, seconds);
  const char esc = 0x1B;
  ssize_t ignored = write(fd, &esc, 1);
  figures.terminal_bytes += Drain(fd, 0.5);
  ignored = write(fd, " ", 1);
  (void)ignored;
  figures.terminal_bytes += Drain(fd, 0.5);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  close(fd);
  figures.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figures.cpu_s = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                  usage.ru_stime.tv_usec / 1e6;
  return figures;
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
  const fs::path dir = fs::temp_directory_path() / "twbench";
  fs::create_directories(dir);
  const fs::path file = dir / "text.txt";
  {
    std::ofstream out(file, std::ios::binary);
    for (int line = 0; line < 200; ++line)
      out << "Line " << line << ": the quick brown fox jumps over the lazy dog.\r\n";
  }
  const double seconds = 5.0;
  // Sound off; the sound device if there is one; the sound rendered
  // whatever the device (into a WAV file: a recording is never written to
  // a device, /dev/null included).
  const std::vector<std::vector<std::string>> runs = {
      {"--audio=off"}, {"--audio=on"}, {"--audio=off", "--wav=" + (dir / "run.wav").string()}};
  for (const auto& options : runs) {
    const LiveFigures f = LiveRun(tickwave, file.string(), options, seconds);
    std::string audio;
    for (const std::string& option : options) audio += (audio.empty() ? "" : " ") + option;
    std::printf(
        "live run at the middle speed, %s: %.1f s wall, %.3f s CPU: %.2f%% of a core "
        "(%.1f ms CPU per second); %.0f terminal bytes per second\n",
        audio.c_str(), f.wall_s, f.cpu_s, 100.0 * f.cpu_s / f.wall_s, 1000.0 * f.cpu_s / f.wall_s,
        f.terminal_bytes / f.wall_s);
  }
  fs::remove_all(dir);
  return 0;
}
