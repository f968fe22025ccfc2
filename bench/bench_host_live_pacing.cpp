// links: tw_pcsim
// A live run of build/tickwave in a pseudo-terminal at the slow, the
// middle and the fast speed: when each typed character reaches the
// terminal, against its simulated time (the tick model, taken from a
// headless --cast of the same run), how often the process wakes (its
// voluntary context switches, from /proc) while typing and while it waits
// for a key, the CPU it spends while typing (/proc/PID/schedstat, in
// nanoseconds), the terminal bytes it writes for each byte typed, and how
// many characters it draws twice (a character, a cursor move back, the
// same character again: the text typed never holds one twice in a row).
//
// Lateness is measured from the earliest arrival: a character's arrival
// minus its simulated time, less the smallest such difference of the run.
// The live rate is the characters per second between the first and the
// last character, against the same in simulated time.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "proc_figures.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// The characters drawn by terminal output: letters and digits outside
// control sequences (the text typed holds nothing else).
class GlyphScanner {
 public:
  // Calls `on_glyph` for each letter or digit drawn in `bytes`.
  template <typename F>
  void Feed(const std::string& bytes, F&& on_glyph) {
    for (const char c : bytes) {
      if (state_ == State::Escape) {
        state_ = c == '[' ? State::Sequence : State::Text;
      } else if (state_ == State::Sequence) {
        if (c >= 0x40 && c <= 0x7E) state_ = State::Text;
      } else if (c == 0x1B) {
        state_ = State::Escape;
      } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        on_glyph(c);
      }
    }
  }

 private:
  enum class State { Text, Escape, Sequence };
  State state_ = State::Text;
};

// The simulated time of each glyph in a cast: the time of its event.
std::vector<double> CastGlyphTimes(const std::string& cast_path, std::string& glyphs) {
  std::ifstream in(cast_path);
  std::string line;
  std::getline(in, line);  // the header
  std::vector<double> times;
  GlyphScanner scanner;
  while (std::getline(in, line)) {
    const double t = std::strtod(line.c_str() + 1, nullptr);
    const size_t start = line.find("\"o\", \"");
    if (start == std::string::npos) continue;
    std::string data;
    for (size_t i = start + 6; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\') {
        if (line[++i] == 'u') {
          data += static_cast<char>(std::stoi(line.substr(i + 1, 4), nullptr, 16));
          i += 4;
          continue;
        }
      }
      data += line[i];
    }
    scanner.Feed(data, [&](char c) {
      glyphs += c;
      times.push_back(t);
    });
  }
  return times;
}

// The CPU time the process has run, in seconds.
double CpuSeconds(pid_t pid) { return ProcCpuSeconds(pid); }

long VoluntarySwitches(pid_t pid) { return ProcStatusNumber(pid, "voluntary_ctxt_switches:"); }

struct LiveRun {
  std::string glyphs;
  std::vector<double> arrivals_s;
  double typing_wakeups_per_s = 0;
  double waiting_wakeups_per_s = 0;
  double typing_cpu_share = 0;       // of one core, first to last character
  double terminal_bytes_typing = 0;  // written from the first character to the last
  size_t drawn_twice = 0;
};

// Runs tickwave live on `file` at `speed` until the farewell asks for a
// key; watches it wait for two seconds, then presses space.
LiveRun RunLive(const std::string& tickwave, const std::string& file, const char* speed,
                const std::string& expected, bool sound) {
  const size_t expected_glyphs = expected.size();
  LiveRun run;
  winsize size{};
  size.ws_row = 35;
  size.ws_col = 100;
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child == 0) {
    setenv("TERM", "xterm-256color", 1);
    if (sound) {
      setenv("SDL_AUDIODRIVER", "dummy", 1);  // asked for, no device found
      execl(tickwave.c_str(), tickwave.c_str(), file.c_str(), speed, static_cast<char*>(nullptr));
    }
    execl(tickwave.c_str(), tickwave.c_str(), "--audio=off", file.c_str(), speed,
          static_cast<char*>(nullptr));
    _exit(127);
  }
  GlyphScanner scanner;
  std::string tail;  // the last output, to find the farewell's prompt
  long switches_at_first = -1;
  double cpu_at_first = 0;
  size_t bytes_at_first = 0;
  size_t bytes_read = 0;
  Clock::time_point first_at{};
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(120);
  bool farewell = false;
  while (!farewell && Clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    const auto now = Clock::now();
    const std::string bytes(buffer, static_cast<size_t>(n));
    scanner.Feed(bytes, [&](char c) {
      if (run.glyphs.size() >= expected_glyphs) return;  // the farewell's own text
      if (run.glyphs.empty()) {
        switches_at_first = VoluntarySwitches(child);
        cpu_at_first = CpuSeconds(child);
        bytes_at_first = bytes_read;
        first_at = now;
      }
      // The last character again, where the text has another: drawn twice.
      if (!run.glyphs.empty() && c == run.glyphs.back() && c != expected[run.glyphs.size()]) {
        ++run.drawn_twice;
        return;
      }
      run.glyphs += c;
      run.arrivals_s.push_back(Seconds(now));
      if (run.glyphs.size() == expected_glyphs) {
        const double typing_s = std::chrono::duration<double>(now - first_at).count();
        run.typing_wakeups_per_s = (VoluntarySwitches(child) - switches_at_first) / typing_s;
        run.typing_cpu_share = (CpuSeconds(child) - cpu_at_first) / typing_s;
        run.terminal_bytes_typing = static_cast<double>(bytes_read + bytes.size() - bytes_at_first);
      }
    });
    bytes_read += bytes.size();
    tail = (tail + bytes)
               .substr(tail.size() + bytes.size() > 200 ? tail.size() + bytes.size() - 200 : 0);
    farewell = tail.find("PRESS ANY KEY") != std::string::npos;
  }
  // Waiting for a key: two seconds of it.
  usleep(200 * 1000);
  const long before = VoluntarySwitches(child);
  const auto wait_start = Clock::now();
  while (Clock::now() - wait_start < std::chrono::seconds(2)) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 50) > 0) {
      char buffer[4096];
      if (read(master, buffer, sizeof buffer) <= 0) break;
    }
  }
  run.waiting_wakeups_per_s = (VoluntarySwitches(child) - before) /
                              std::chrono::duration<double>(Clock::now() - wait_start).count();
  if (write(master, " ", 1) != 1) kill(child, SIGTERM);
  for (;;) {  // drain until it ends
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) break;
    char buffer[4096];
    if (read(master, buffer, sizeof buffer) <= 0) break;
  }
  waitpid(child, nullptr, 0);
  close(master);
  return run;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string tickwave = argc > 1 ? argv[1] : TICKWAVE_BINARY;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 1;
  const std::string only = argc > 3 ? argv[3] : "";  // the speed words to run ("smf"); all
  // The line length (20 unless given; the lines at fast are fewer when
  // longer), and "sound" to run with the sound asked for.
  const int line_length = argc > 4 ? std::max(1, std::atoi(argv[4])) : 20;
  const bool sound = argc > 5 && std::string(argv[5]) == "sound";
  char dir_pattern[] = "/tmp/bench_live_XXXXXX";
  if (mkdtemp(dir_pattern) == nullptr) return 1;
  const std::string dir = dir_pattern;

  struct Speed {
    const char* name;
    const char* word;
    int lines;
  };
  const Speed speeds[] = {{"slow", "s", (4 * 20 + line_length - 1) / line_length},
                          {"middle", "m", (8 * 20 + line_length - 1) / line_length},
                          {"fast", "f", (40 * 20 + line_length - 1) / line_length}};
  std::printf("lines of %d characters, %s\n", line_length,
              sound ? "sound asked for (no device)" : "--audio=off");
  std::printf("%-7s %5s %8s %8s %8s %8s %10s %10s %12s %12s %6s %7s %9s %6s\n", "speed", "chars",
              "late>5ms", "p50 ms", "p95 ms", "max ms", "live c/s", "model c/s", "wake/s type",
              "wake/s wait", "cpu %", "B/byte", "wake/byte", "twice");
  for (const Speed& speed : speeds) {
    if (!only.empty() && only.find(speed.word) == std::string::npos) continue;
    // Lines of 20 letters and digits, LF line ends.
    const std::string file = dir + "/" + speed.name + ".txt";
    {
      std::ofstream out(file);
      for (int line = 0; line < speed.lines; ++line) {
        for (int i = 0; i < line_length; ++i) {
          out << static_cast<char>(i < 10 ? 'a' + (line + i) % 26 : '0' + i % 10);
        }
        out << '\n';
      }
    }
    const std::string cast = dir + "/" + speed.name + ".cast";
    const std::string headless =
        tickwave + " --headless --keys=SPACE --cast=" + cast + " " + file + " " + speed.word;
    if (std::system(headless.c_str()) != 0) return 1;
    std::string model_glyphs;
    std::vector<double> model_s = CastGlyphTimes(cast, model_glyphs);
    const size_t typed = static_cast<size_t>(speed.lines) *
                         static_cast<size_t>(line_length);  // the farewell's text after
    if (model_s.size() < typed) return 1;
    model_glyphs.resize(typed);
    model_s.resize(typed);

    for (int r = 0; r < runs; ++r) {
      const LiveRun live = RunLive(tickwave, file, speed.word, model_glyphs, sound);
      if (live.glyphs != model_glyphs) {
        std::printf("%-7s the live run drew \"%s\", not \"%s\"\n", speed.name, live.glyphs.c_str(),
                    model_glyphs.c_str());
        continue;
      }
      std::vector<double> offsets;
      for (size_t i = 0; i < model_s.size(); ++i) {
        offsets.push_back(live.arrivals_s[i] - model_s[i]);
      }
      const double earliest = *std::min_element(offsets.begin(), offsets.end());
      std::vector<double> late_ms;
      size_t late = 0;
      for (double o : offsets) {
        late_ms.push_back((o - earliest) * 1000);
        if ((o - earliest) * 1000 > 5) ++late;
      }
      const size_t n = model_s.size();
      const double live_rate = (n - 1) / (live.arrivals_s.back() - live.arrivals_s.front());
      const double model_rate = (n - 1) / (model_s.back() - model_s.front());
      // The program types each line's characters and a CR LF (the text
      // view's form of the LF): from the first character to the last, all
      // but the last line's end.
      const double typed_bytes = static_cast<double>(n + 2 * (speed.lines - 1));
      const double typed_per_s = live_rate * typed_bytes / static_cast<double>(n);
      std::printf(
          "%-7s %5zu %7.1f%% %8.1f %8.1f %8.1f %10.3f %10.3f %12.1f %12.1f %6.2f %7.2f %9.2f "
          "%6zu\n",
          speed.name, n, 100.0 * late / n, Percentile(late_ms, 0.5), Percentile(late_ms, 0.95),
          Percentile(late_ms, 1.0), live_rate, model_rate, live.typing_wakeups_per_s,
          live.waiting_wakeups_per_s, 100 * live.typing_cpu_share,
          live.terminal_bytes_typing / typed_bytes, live.typing_wakeups_per_s / typed_per_s,
          live.drawn_twice);
      std::fflush(stdout);
    }
  }
  std::system(("rm -rf " + dir).c_str());
  // For comparison, the same runs (three of each, medians) of earlier
  // versions: before the screen was drawn only when the program writes it,
  // at the write's simulated time, and before the screen was drawn ahead of
  // every sleep, the machine allowed 12 ms ahead of the wall clock and the
  // key wait made to block in the terminal.
  // clang-format off
  std::printf(
      "\nbefore each write's picture was held for its own time (lines of 20, the sound asked for, no device; one run):\n"
      "slow       80     0.0%%      0.1      1.0      2.6      8.218      8.219         18.2          0.0   0.28    1.09      2.06      0\n"
      "middle    160     0.0%%      0.2      1.6      4.1     16.082     16.082         18.2          0.0   0.39    1.07      1.04      0\n"
      "fast      800     0.0%%      0.2      1.1      4.2     60.832     60.832         69.7          0.0   1.21    1.05      1.04      0\n"
      "\nbefore (drawn ahead of every sleep and every 10 ms of wall clock, the screen captured cell by cell):\n"
      "slow       80     0.0%%      0.2      2.1      4.7      8.219      8.219         18.2          0.0   0.51    1.09      2.06      0\n"
      "middle    160     0.0%%      0.2      0.5      0.6     16.082     16.082         18.2          0.0   0.64    1.07      1.04      0\n"
      "fast      800     0.1%%      0.3      2.1      5.8     73.129     73.129         41.6          0.0  38.09    1.66      0.52    263\n"
      "\nbefore that (drawn at most every 10 ms; 1 ms of slack; the key wait a tick at a time):\n"
      "slow       80     6.2%%      0.1     45.0     45.0      8.219      8.219         97.8         18.4\n"
      "middle    160    13.1%%      0.2     45.0     45.7     16.083     16.082        174.4         18.5\n");
  // clang-format on
  return 0;
}
