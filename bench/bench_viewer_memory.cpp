// links: tw_program tw_viewer tw_runtime tw_pcsim
// Peak memory of a headless run typing a 1 KB and a 200 MB file at the
// fast speed. The viewer reads one byte per service call and buffers
// nothing, so the peak must not grow with the file. The 200 MB file is
// sparse, made in an instant; its run is cut short by ESC at a timer tick
// of simulated time. Each run is a child process of its own, so that each
// peak is its own.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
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

class ByteCounter : public pcsim::MachineObserver {
 public:
  explicit ByteCounter(pcsim::Machine& machine) : machine_(machine) {}
  void OnInterrupt(uint8_t number, const ServiceRegisters& in, const ServiceRegisters& out,
                   uint64_t) override {
    if (number == 0x21 && HighByte(in.ax) == 0x3F && !(out.flags & kCarryFlag) && out.ax == 1)
      ++bytes;
  }
  // Speaker events are taken as an audio renderer would take them.
  void OnIdle() override { machine_.speaker().DiscardBefore(machine_.clock().clocks()); }
  uint64_t bytes = 0;

 private:
  pcsim::Machine& machine_;
};

struct Figures {
  uint64_t bytes;
  double sim_s;
  double host_ms;
};

// Runs in the child: types dir/name at the fast speed, writes the figures
// to the pipe.
void TypeInChild(const std::string& dir, const std::string& name, const char* key_list,
                 int pipe_fd) {
  pcsim::MachineSettings settings;
  settings.drives = {{'C', dir, ""}};
  settings.command_tail = " " + name + " f";
  pcsim::Machine machine(settings);
  std::vector<pcsim::ScriptedKey> keys;
  std::string error;
  pcsim::ParseKeyList(key_list, keys, error);
  machine.keyboard().Script(keys);
  ByteCounter counter(machine);
  machine.AddObserver(&counter);
  auto host_start = std::chrono::steady_clock::now();
  pcsim::RunProgram(machine, ProgramStart);
  Figures figures{
      counter.bytes, double(machine.clock().clocks()) / double(pcsim::kTimerHz),
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - host_start)
          .count()};
  machine.RemoveObserver(&counter);
  if (write(pipe_fd, &figures, sizeof figures) != sizeof figures) _exit(2);
  _exit(0);
}

void Measure(const char* label, const std::string& dir, const std::string& name,
             const char* key_list) {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    TypeInChild(dir, name, key_list, fds[1]);
  }
  close(fds[1]);
  Figures figures{};
  ssize_t got = read(fds[0], &figures, sizeof figures);
  close(fds[0]);
  int status = 0;
  struct rusage usage {};
  wait4(child, &status, 0, &usage);
  if (got != sizeof figures) {
    std::printf("%-8s run failed\n", label);
    return;
  }
  std::printf("%-8s %-16s %12llu %10.1f %10.1f %14ld\n", label, key_list,
              static_cast<unsigned long long>(figures.bytes), figures.sim_s, figures.host_ms,
              usage.ru_maxrss);
}

}  // namespace

int main() {
  char dir_pattern[] = "/tmp/tw_bench_memory_XXXXXX";
  if (!mkdtemp(dir_pattern)) return 1;
  std::string dir = dir_pattern;

  std::string small;
  for (int i = 0; i < 1024; ++i) small += (i % 64 == 63) ? '\n' : char('a' + i % 26);
  std::ofstream(dir + "/small.txt", std::ios::binary) << small;

  int fd = open((dir + "/large.txt").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd < 0 || ftruncate(fd, 200LL * 1024 * 1024) != 0) return 1;
  close(fd);

  // ESC at tick 2000 is about 110 s of simulated time; the last run types
  // ten times as many bytes, to show that the peak follows neither the
  // file's size nor the bytes typed.
  std::printf("fast speed, headless\n");
  std::printf("%-8s %-16s %12s %10s %10s %14s\n", "file", "keys", "bytes typed", "sim s", "host ms",
              "peak RSS KiB");
  Measure("1 KB", dir, "small.txt", "ESC@2000,SPACE");
  Measure("200 MB", dir, "large.txt", "ESC@2000,SPACE");
  Measure("200 MB", dir, "large.txt", "ESC@20000,SPACE");

  std::remove((dir + "/small.txt").c_str());
  std::remove((dir + "/large.txt").c_str());
  rmdir(dir.c_str());
  return 0;
}
