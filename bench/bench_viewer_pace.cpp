// links: tw_program tw_viewer tw_runtime tw_pcsim
// Bytes typed per second of simulated time at each speed, against the
// tick model: middle ends each byte's pause at the DOS clock's next step
// (one timer tick a byte, 18.2 bytes/s), slow at the second (two ticks,
// 9.1 bytes/s), fast makes no pause (the click burst and the calls alone).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "machine/pcsim/clock.h"
#include "machine/pcsim/keyboard.h"
#include "machine/pcsim/machine.h"
#include "machine/pcsim/settings.h"
#include "machine/pcsim/speaker.h"
#include "program/entry/program.h"

namespace {

// Counts the bytes read from the viewed file and the time of the first and
// last; drops speaker events as an audio renderer would take them.
class ByteCounter : public pcsim::MachineObserver {
 public:
  explicit ByteCounter(pcsim::Machine& machine) : machine_(machine) {}
  void OnInterrupt(uint8_t number, const ServiceRegisters& in, const ServiceRegisters& out,
                   uint64_t clocks) override {
    if (number != 0x21 || HighByte(in.ax) != 0x3F || (out.flags & kCarryFlag) || out.ax != 1)
      return;
    if (bytes == 0) first_clocks = clocks;
    last_clocks = clocks;
    ++bytes;
  }
  void OnIdle() override { machine_.speaker().DiscardBefore(machine_.clock().clocks()); }

  uint64_t bytes = 0;
  uint64_t first_clocks = 0;
  uint64_t last_clocks = 0;

 private:
  pcsim::Machine& machine_;
};

struct Speed {
  const char* name;
  const char* keyword;
  double model_ticks_per_byte;  // 0: no pause
  int file_bytes;
};

}  // namespace

int main() {
  char dir_pattern[] = "/tmp/tw_bench_pace_XXXXXX";
  if (!mkdtemp(dir_pattern)) return 1;
  std::string dir = dir_pattern;

  const Speed speeds[] = {
      {"slow", "s", 2.0, 200},
      {"middle", "m", 1.0, 400},
      {"fast", "f", 0.0, 4000},
  };
  const double tick_s = double(pcsim::kClocksPerTick) / double(pcsim::kTimerHz);
  std::printf("%-7s %8s %12s %12s %14s %10s %10s\n", "speed", "bytes", "sim s", "bytes/s",
              "model bytes/s", "ticks/byte", "host ms");
  for (const Speed& speed : speeds) {
    std::string text;
    // Letters only: a line feed would add its beep's clock step.
    for (int i = 0; i < speed.file_bytes; ++i) text += char('a' + i % 26);
    std::ofstream(dir + "/file.txt", std::ios::binary) << text;

    pcsim::MachineSettings settings;
    settings.drives = {{'C', dir, ""}};
    settings.command_tail = std::string(" file.txt ") + speed.keyword;
    pcsim::Machine machine(settings);
    std::vector<pcsim::ScriptedKey> keys;
    std::string error;
    pcsim::ParseKeyList("SPACE", keys, error);
    machine.keyboard().Script(keys);
    ByteCounter counter(machine);
    machine.AddObserver(&counter);

    auto host_start = std::chrono::steady_clock::now();
    pcsim::RunProgram(machine, ProgramStart);
    double host_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - host_start)
            .count();
    machine.RemoveObserver(&counter);

    // From the first byte's read to the last's: bytes - 1 whole passes.
    double sim_s = double(counter.last_clocks - counter.first_clocks) / double(pcsim::kTimerHz);
    double per_s = sim_s > 0 ? double(counter.bytes - 1) / sim_s : 0;
    double ticks_per_byte = per_s > 0 ? 1.0 / per_s / tick_s : 0;
    char model[32];
    if (speed.model_ticks_per_byte > 0) {
      std::snprintf(model, sizeof model, "%.2f", 1.0 / (speed.model_ticks_per_byte * tick_s));
    } else {
      std::snprintf(model, sizeof model, "no pause");
    }
    std::printf("%-7s %8llu %12.2f %12.2f %14s %10.3f %10.1f\n", speed.name,
                static_cast<unsigned long long>(counter.bytes), sim_s, per_s, model, ticks_per_byte,
                host_ms);
  }
  std::remove((dir + "/file.txt").c_str());
  rmdir(dir.c_str());
  return 0;
}
