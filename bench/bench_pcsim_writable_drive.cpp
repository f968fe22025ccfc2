// links: tw_pcsim
// A writable drive under attack, and what its changes cost. For a few
// seconds another thread keeps swapping a directory of the drive for a
// link to a directory outside it, while the program creates, writes and
// truncates files there; the figures are how many entries appeared outside
// and how many outside files were overwritten (a sound drive: 0 and 0).
// Then, undisturbed, how many create-write-close-erase rounds a second the
// drive serves, three directories deep. Prints figures; asserts nothing.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "machine/machine.h"
#include "machine/pcsim/machine.h"
#include "machine/pcsim/settings.h"

namespace {

constexpr auto kAttack = std::chrono::seconds(5);
constexpr int kRounds = 20'000;

struct Program {
  explicit Program(pcsim::Machine& m) : machine(m) {}
  ServiceRegisters Call(uint16_t ax, const std::string& name, uint16_t bx = 0, uint16_t cx = 0) {
    std::string& text = names[next++ % 4];
    text = name;
    const FarPointer at = machine.AddressOf(text.data(), static_cast<uint16_t>(text.size() + 1));
    ServiceRegisters regs{};
    regs.ax = ax;
    regs.bx = bx;
    regs.cx = cx;
    regs.ds = at.segment;
    regs.dx = at.offset;
    machine.Interrupt(0x21, regs);
    return regs;
  }
  // 3Ch, 40h with a few bytes, 3Eh; whether the create succeeded.
  bool CreateAndWrite(const std::string& name) {
    const ServiceRegisters created = Call(0x3C00, name);
    if (created.flags & kCarryFlag) return false;
    Call(0x4000, "program", created.ax, 7);  // the name's buffer holds the bytes
    ServiceRegisters close{};
    close.ax = 0x3E00;
    close.bx = created.ax;
    machine.Interrupt(0x21, close);
    return true;
  }
  pcsim::Machine& machine;
  std::string names[4];
  unsigned next = 0;
};

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

}  // namespace

int main() {
  char pattern[] = "/tmp/tw_bench_rw_XXXXXX";
  const std::string base = mkdtemp(pattern);
  const std::string drive = base + "/drive";
  const std::string outside = base + "/outside";
  std::filesystem::create_directories(drive + "/sub");
  std::filesystem::create_directories(drive + "/a/b/c");
  std::filesystem::create_directories(outside);
  for (int i = 0; i < 20; ++i) {
    std::ofstream(outside + "/F" + std::to_string(i) + ".TXT") << "outside";
  }
  pcsim::MachineSettings settings;
  settings.drives = {{'C', drive, "", true}};
  pcsim::Machine machine(settings);
  Program program(machine);

  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  const std::string sub = drive + "/sub";
  const std::string held = drive + "/held";
  std::thread attacker([&] {
    while (!stop.load()) {
      if (rename(sub.c_str(), held.c_str()) != 0) continue;
      symlink(outside.c_str(), sub.c_str());
      std::this_thread::yield();
      unlink(sub.c_str());
      rename(held.c_str(), sub.c_str());
      if (++swaps % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  long attempts = 0;
  long created = 0;
  const auto end = std::chrono::steady_clock::now() + kAttack;
  while (std::chrono::steady_clock::now() < end) {
    const std::string name = "SUB\\F" + std::to_string(attempts % 40) + ".TXT";
    created += program.CreateAndWrite(name) ? 1 : 0;
    ++attempts;
  }
  stop = true;
  attacker.join();
  long outside_entries = 0;
  long overwritten = 0;
  for (const auto& entry : std::filesystem::directory_iterator(outside)) {
    std::ifstream in(entry.path());
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (content != "outside") ++overwritten;
    ++outside_entries;
  }
  std::printf("race, %lld s: %ld swaps, %ld creates tried, %ld made\n",
              static_cast<long long>(kAttack.count()), swaps.load(), attempts, created);
  std::printf("race: %ld entries appeared outside the drive, %ld outside files overwritten\n",
              outside_entries - 20, overwritten);

  const double start = CpuSeconds();
  for (int i = 0; i < kRounds; ++i) {
    program.CreateAndWrite("A\\B\\C\\ROUND.TXT");
    program.Call(0x4100, "A\\B\\C\\ROUND.TXT");
  }
  const double seconds = CpuSeconds() - start;
  std::printf("create-write-close-erase, 3 directories deep: %.0f rounds per CPU second\n",
              kRounds / seconds);
  std::filesystem::remove_all(base);
  return 0;
}
