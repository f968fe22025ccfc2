// links: tw_frontend_linux
// Host time per typed byte of `tickwave --headless` at each speed: a text
// file of letters and line ends is typed to the end, then a key ends the
// farewell screen. The run's whole host time (start-up included) over the
// bytes typed is the figure, the fastest of three runs (on a busy machine
// the others measure the neighbours too). Then the click burst alone (400 writes
// to port 61h, each with its counting loop) on a machine with the
// launcher's speaker feed, per port write.
// Pass a byte count to measure another size, and speed words to measure
// only those: bench_headless_cost 50000 f
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/linux/launcher/launcher.h"
#include "frontend/linux/recordings/speaker_feed.h"
#include "machine/pcsim/machine.h"
#include "program/viewer/speaker.h"

namespace {

// Lines of 63 letters and CR LF, as a text file is.
std::string Text(size_t bytes) {
  std::string text;
  text.reserve(bytes);
  while (text.size() < bytes) {
    const size_t column = text.size() % 65;
    text += column == 63 ? '\r' : column == 64 ? '\n' : char('a' + column % 26);
  }
  return text;
}

// Host nanoseconds per port write of the viewer's click burst.
double BurstNsPerWrite() {
  pcsim::Machine machine{pcsim::MachineSettings{}};
  host::SpeakerFeed feed(machine, nullptr, nullptr);
  machine.AddObserver(&feed);
  pcsim::SetCurrentMachine(&machine);
  constexpr int kBursts = 2'000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kBursts; ++i) ClickBurst(100, 200);
  const double ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  pcsim::SetCurrentMachine(nullptr);
  machine.RemoveObserver(&feed);
  return ns / (kBursts * 400.0);
}

}  // namespace

constexpr int kRuns = 3;

int main(int argc, char** argv) {
  const size_t bytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20'000;
  char pattern[] = "/tmp/tw_bench_headless_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  std::ofstream(dir + "/text.txt", std::ios::binary) << Text(bytes);
  std::printf("%-7s %8s %14s %14s\n", "speed", "bytes", "host ms", "host us/byte");
  std::vector<std::string> speeds = {"s", "m", "f"};
  if (argc > 2) speeds.assign(argv + 2, argv + argc);
  for (const std::string& speed : speeds) {
    double host_ms = 0;
    for (int run = 0; run < kRuns; ++run) {
      const auto start = std::chrono::steady_clock::now();
      const int code = host::RunLauncher(
          {"--headless", "--audio=off", "--keys=SPACE", "--drive=C:" + dir, "text.txt", speed});
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      if (code != 0) std::fprintf(stderr, "run ended with exit code %d\n", code);
      if (run == 0 || ms < host_ms) host_ms = ms;
    }
    std::printf("%-7s %8zu %14.1f %14.2f\n", speed.c_str(), bytes, host_ms,
                host_ms * 1000 / double(bytes));
    std::fflush(stdout);
  }
  std::filesystem::remove_all(dir);
  double burst_ns = BurstNsPerWrite();
  for (int run = 1; run < kRuns; ++run) burst_ns = std::min(burst_ns, BurstNsPerWrite());
  std::printf("click burst: %.1f host ns per port write\n", burst_ns);
  return 0;
}
