// links: tw_frontend_linux
// Host time per typed byte of `tickwave --headless` at each speed: a text
// file of letters and line ends is typed to the end, then a key ends the
// farewell screen. The run's whole host time (start-up included) over the
// bytes typed is the figure, the fastest of three runs (on a busy machine
// the others measure the neighbours too). Then the click burst alone (400 writes
// to port 61h, each with its counting loop) on a machine with the
// launcher's speaker feed, per port write, and the same loop calling two
// empty functions: the floor of one call per access on this CPU.
// Each speed runs without recordings and with --screens (a screen a key
// wait; its observer declines port writes).
// Pass a byte count to measure another size, and speed words to measure
// only those: bench_headless_cost 50000 f; --tickwave=PATH runs that
// binary instead (as a child process), to measure an earlier build.
#include <stdlib.h>
#include <sys/wait.h>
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
// With `observed`, the launcher's speaker feed watches (as in a run that
// takes the sound); without, nothing does and no events are kept.
double BurstNsPerWrite(bool observed) {
  pcsim::Machine machine{pcsim::MachineSettings{}};
  host::SpeakerFeed feed(machine, nullptr, nullptr);
  machine.speaker().set_keeps_events(observed);
  if (observed) machine.AddObserver(&feed);
  pcsim::SetCurrentMachine(&machine);
  constexpr int kBursts = 2'000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kBursts; ++i) ClickBurst(100, 200);
  const double ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  pcsim::SetCurrentMachine(nullptr);
  if (observed) machine.RemoveObserver(&feed);
  return ns / (kBursts * 400.0);
}

// Runs the launcher with `arguments`, in this process or as `tickwave`.
int Run(const std::string& tickwave, const std::vector<std::string>& arguments) {
  if (tickwave.empty()) return host::RunLauncher(arguments);
  const pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv{const_cast<char*>(tickwave.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(tickwave.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

}  // namespace

// The floor of the program's interface on this CPU: the burst's two calls
// a flip made to functions that do nothing (kept out of line, as the
// machine's calls are), in host ns per flip.
[[gnu::noinline]] void EmptyPortWrite(uint16_t, uint8_t) { asm volatile("" ::: "memory"); }
[[gnu::noinline]] void EmptyDelayLoop(int16_t) { asm volatile("" ::: "memory"); }
[[gnu::noinline]] void EmptyBurst(int16_t count, int16_t pairs) {
  uint8_t control = 0;
  for (int32_t flip = 0; flip < 2 * pairs; ++flip) {
    control ^= 2;
    EmptyPortWrite(0x61, control);
    EmptyDelayLoop(count);
  }
}
double EmptyCallsNsPerFlip() {
  constexpr int kBursts = 20'000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kBursts; ++i) EmptyBurst(100, 200);
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
             .count() /
         (kBursts * 400.0);
}

constexpr int kRuns = 3;

int main(int argc, char** argv) {
  std::string tickwave;
  if (argc > 1 && std::string(argv[1]).rfind("--tickwave=", 0) == 0) {
    tickwave = argv[1] + 11;
    --argc;
    ++argv;
  }
  const size_t bytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20'000;
  char pattern[] = "/tmp/tw_bench_headless_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  std::ofstream(dir + "/text.txt", std::ios::binary) << Text(bytes);
  std::printf("%-7s %-13s %8s %14s %14s\n", "speed", "recordings", "bytes", "host ms",
              "host us/byte");
  std::vector<std::string> speeds = {"s", "m", "f"};
  if (argc > 2) speeds.assign(argv + 2, argv + argc);
  for (const std::string& speed : speeds) {
    for (const bool screens : {false, true}) {
      std::vector<std::string> arguments = {"--headless",       "--audio=off", "--keys=SPACE",
                                            "--drive=C:" + dir, "text.txt",    speed};
      if (screens) arguments.insert(arguments.begin(), "--screens=" + dir + "/screens");
      double host_ms = 0;
      for (int run = 0; run < kRuns; ++run) {
        std::filesystem::remove_all(dir + "/screens");
        const auto start = std::chrono::steady_clock::now();
        const int code = Run(tickwave, arguments);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (code != 0) std::fprintf(stderr, "run ended with exit code %d\n", code);
        if (run == 0 || ms < host_ms) host_ms = ms;
      }
      std::printf("%-7s %-13s %8zu %14.1f %14.2f\n", speed.c_str(), screens ? "--screens" : "none",
                  bytes, host_ms, host_ms * 1000 / double(bytes));
      std::fflush(stdout);
    }
  }
  std::filesystem::remove_all(dir);
  for (const bool observed : {true, false}) {
    double burst_ns = BurstNsPerWrite(observed);
    for (int run = 1; run < kRuns; ++run) burst_ns = std::min(burst_ns, BurstNsPerWrite(observed));
    std::printf("click burst, %s: %.1f host ns per port write and its loop\n",
                observed ? "the speaker feed watching" : "nothing watching", burst_ns);
  }
  double floor_ns = EmptyCallsNsPerFlip();
  for (int run = 1; run < kRuns; ++run) floor_ns = std::min(floor_ns, EmptyCallsNsPerFlip());
  std::printf(
      "the floor, two calls a flip to empty functions: %.1f host ns per flip, %.2f us "
      "for a byte's 400 flips\n",
      floor_ns, floor_ns * 400 / 1000);
  // The same before a run that takes no sound kept no speaker events and
  // fed nothing, the port 61h write was inline and the delay loops' time
  // had a sum of its own (1,000,000 bytes at f, on a loaded machine).
  std::printf(
      "\nbefore:\n"
      "f       none           1000000         4382.6           4.38\n"
      "f       --screens      1000000         6329.2           6.33\n"
      "and before the clock's sums were folded at the boundaries, a service's\n"
      "boundaries passed in the quiet and observers could decline port writes:\n"
      "f       none           1000000         2649.2           2.65\n"
      "f       --screens      1000000         5687.8           5.69\n");
  return 0;
}
