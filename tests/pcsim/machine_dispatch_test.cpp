// The machine's dispatch: INT 2Fh on both hosts, unknown interrupts and
// ports, costs in simulated time, RunProgram's exit codes.
#include <cstring>
#include <string>

#include "machine/pcsim/clock.h"
#include "machine_fixture.h"

namespace pcsim::testing {
namespace {

using MachineDispatch = MachineTest;

// SetUp has already started a machine with default settings, so the first call shows how the
// default host answers. BX and CX go in with marker values, which tell a register the service left
// alone from one it wrote.
TEST_F(MachineDispatch, WindowsVersionAnsweredOnlyByAWindowsDosBox) {
  const ServiceRegisters windows = Bios(0x2F, 0x160A, 0x1234, 0x5678);
  EXPECT_EQ(windows.ax, 0x0000);
  EXPECT_EQ(windows.bx, 0x0400);
  EXPECT_EQ(windows.cx, 0x0003);

  MachineSettings plain;
  plain.host = HostKind::PlainDos;
  Start(plain);
  const ServiceRegisters dos = Bios(0x2F, 0x160A, 0x1234, 0x5678);
  EXPECT_EQ(dos.ax, 0x160A);
  EXPECT_EQ(dos.bx, 0x1234);
  EXPECT_EQ(dos.cx, 0x5678);
}

TEST_F(MachineDispatch, UnknownInterruptChangesNothingButTime) {
  // Ten different non-zero values, so a register cleared or swapped with another shows in the byte
  // comparison.
  const ServiceRegisters in{1, 2, 3, 4, 5, 6, 7, 8, 9, 0x0041};
  const uint64_t before = m().clock().clocks();
  const ServiceRegisters out = Call(0x33, in);
  EXPECT_EQ(0, std::memcmp(&in, &out, sizeof in));
  EXPECT_GT(m().clock().clocks(), before);
}

TEST_F(MachineDispatch, UnknownPortReadsAllOnes) {
  EXPECT_EQ(machine::InPort8(0x0300), 0xFF);
  EXPECT_EQ(machine::InPort16(0x0300), 0xFFFF);
}

void ExitsWithSeven(uint16_t) { machine::ExitProgram(7); }
void WaitsForAKey(uint16_t) {
  ServiceRegisters regs{};
  machine::Interrupt(0x16, regs);
}
void ReturnsAtOnce(uint16_t) {}

TEST_F(MachineDispatch, RunProgramGivesTheExitCodeAndTheMachinesReason) {
  // Drops the machine the fixture made current, so the last check can tell a restored null from
  // m() left in place.
  SetCurrentMachine(nullptr);
  // Starts non-empty to prove that a normal exit clears it.
  std::string reason = "stale";
  EXPECT_EQ(RunProgram(m(), ExitsWithSeven, &reason), 7);
  EXPECT_EQ(reason, "");
  EXPECT_EQ(RunProgram(m(), WaitsForAKey, &reason), 3);
  EXPECT_EQ(reason, "the program waits for a key and the key list is exhausted");
  EXPECT_EQ(RunProgram(m(), ReturnsAtOnce, &reason), 0);
  EXPECT_EQ(CurrentMachine(), nullptr);  // the previous current machine is back
}

// EXPECT_DEATH runs the call in a child process, so the abort does not end the test program.
TEST(MachineInterface, CallWithNoMachineRunningAbortsWithAMessage) {
  SetCurrentMachine(nullptr);
  EXPECT_DEATH(machine::InPort8(0x61), "no simulated PC running");
}

}  // namespace
}  // namespace pcsim::testing
