// links: tw_pcsim
// How many INT 21h AH=3Fh one-byte reads and how many port writes the
// simulated PC serves per second of host CPU time. Prints figures for later
// work to compare against; asserts nothing.
#include <stdlib.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "machine/machine.h"
#include "machine/pcsim/clock.h"
#include "machine/pcsim/machine.h"
#include "machine/pcsim/settings.h"
#include "machine/pcsim/speaker.h"

namespace {

constexpr uint32_t kReads = 2'000'000;
constexpr uint32_t kPortWrites = 5'000'000;
// 1 MiB is 1,048,576 bytes, fewer than kReads, so the read loop meets the end of the file once and
// rewinds once.
constexpr uint32_t kFileBytes = 1 << 20;

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Clears the flags first, so that a carry left by an earlier call is not taken for a failure of
// this one. AX returns the result, or the error code when carry is set. regs is overwritten in
// place, so callers reload the registers before the next call.
uint16_t Call(pcsim::Machine& machine, ServiceRegisters& regs) {
  regs.flags = 0;
  machine.Interrupt(0x21, regs);
  return regs.ax;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/tw_bench_pcsim_XXXXXX";
  const std::string dir = mkdtemp(pattern);
  {
    std::ofstream file(dir + "/TEXT.TXT", std::ios::binary);
    for (uint32_t i = 0; i < kFileBytes; ++i) file.put(static_cast<char>('a' + i % 26));
  }
  pcsim::MachineSettings settings;
  settings.drives = {{'C', dir, ""}};
  pcsim::Machine machine(settings);

  char name[] = "C:\\TEXT.TXT";
  const FarPointer name_at = machine.AddressOf(name, sizeof name);
  ServiceRegisters regs{};
  regs.ax = 0x3D00;
  regs.ds = name_at.segment;
  regs.dx = name_at.offset;
  const uint16_t handle = Call(machine, regs);
  if (regs.flags & kCarryFlag) {
    std::printf("open failed: %u\n", handle);
    return 1;
  }
  uint8_t byte = 0;
  const FarPointer byte_at = machine.AddressOf(&byte, 1);

  const double reads_start = CpuSeconds();
  for (uint32_t i = 0; i < kReads; ++i) {
    regs.ax = 0x3F00;
    regs.bx = handle;
    regs.cx = 1;
    regs.ds = byte_at.segment;
    regs.dx = byte_at.offset;
    if (Call(machine, regs) == 0) {  // the end: start over
      // Seek from the start of the file to offset CX:DX = 0. This extra call falls inside the
      // timed span but is not counted in kReads.
      regs.ax = 0x4200;
      regs.bx = handle;
      regs.cx = regs.dx = 0;
      Call(machine, regs);
    }
  }
  const double reads_s = CpuSeconds() - reads_start;

  const double ports_start = CpuSeconds();
  for (uint32_t i = 0; i < kPortWrites; ++i) {
    // Bit 1 flips after every second write: i = 0 and 1 send 4Ch, 2 and 3 send 4Eh, so half the
    // writes repeat the value before them.
    machine.OutPort8(0x61, static_cast<uint8_t>(0x4C | (i & 2)));
    // Drops the speaker events up to the present clock, so that they do not pile up over the five
    // million writes.
    if (i % 4096 == 0) machine.speaker().DiscardBefore(machine.clock().clocks());
  }
  const double ports_s = CpuSeconds() - ports_start;

  std::printf("INT 21h AH=3Fh one-byte reads: %.0f per CPU second (%u in %.3f s)\n",
              kReads / reads_s, kReads, reads_s);
  std::printf("port writes (61h):             %.0f per CPU second (%u in %.3f s)\n",
              kPortWrites / ports_s, kPortWrites, ports_s);
  std::filesystem::remove_all(dir);
  return 0;
}
