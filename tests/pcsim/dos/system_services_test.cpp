// Version, time, interrupt vectors, the answers to functions the kernel does not provide, and
// pointers that reach no registered buffer.
#include "dos_fixture.h"
#include "machine/pcsim/clock.h"
#include "machine/pcsim/memory.h"

namespace pcsim::dos {
namespace {

using SystemServices = DosTest;

TEST_F(SystemServices, VersionComesFromTheSettings) {
  ServiceRegisters r{};
  r.ax = 0x3000;
  r = Int21(r);
  EXPECT_EQ(r.ax, 0x0A07);  // AL = 7, AH = 10
  EXPECT_EQ(HighByte(r.bx), 0xFF);
}

// 25h writes the vector table itself, so that 35h and the machine see it.
TEST_F(SystemServices, AVectorSetIsTheVectorGot) {
  ServiceRegisters set{};
  // AL carries the vector number, 1Bh here, and DS:DX the handler's address.
  set.ax = 0x251B;
  set.ds = 0x1234;
  set.dx = 0x5678;
  Int21(set);
  // A vector takes four bytes, offset before segment, so vector 1Bh has its offset at 6Ch and its
  // segment at 6Eh.
  EXPECT_EQ(machine_->memory().Word(0x1B * 4), 0x5678);
  EXPECT_EQ(machine_->memory().Word(0x1B * 4 + 2), 0x1234);
  ServiceRegisters get{};
  get.ax = 0x351B;
  get = Int21(get);
  EXPECT_EQ(get.es, 0x1234);
  EXPECT_EQ(get.bx, 0x5678);
}

TEST_F(SystemServices, TimeOfDayComesFromTheTickCount) {
  ServiceRegisters r{};
  r.ax = 0x2C00;
  r = Int21(r);
  // Read after the call, so the comparison holds only while the simulated clock stays at the same
  // hundredth between the two.
  const Clock::TimeOfDay expected = machine_->clock().TimeNow();
  EXPECT_EQ(HighByte(r.cx), expected.hours);
  EXPECT_EQ(LowByte(r.cx), expected.minutes);
  EXPECT_EQ(HighByte(r.dx), expected.seconds);
  EXPECT_EQ(LowByte(r.dx), expected.hundredths);
  EXPECT_EQ(LowByte(r.ax), 0);
}

TEST_F(SystemServices, LongNameFunctionsAreNotSupportedOnEitherHost) {
  for (uint16_t ax : {0x7139, 0x716C, 0x7160, 0x71A6, 0x7100}) {
    ServiceRegisters r{};
    r.ax = ax;
    EXPECT_EQ(AnswerOf(Int21(r)), Error(0x7100)) << std::hex << ax;
  }
}

TEST_F(SystemServices, UnknownFunctionsClearAlAndLeaveTheRest) {
  // AL starts as 55h so that its clearing shows: 6D55h must come back as 6D00h.
  for (uint16_t ax : {0x6D55, 0x9955, 0xFF55, 0x0355}) {
    ServiceRegisters r{};
    r.ax = ax;
    r.bx = 0x1234;
    // Carry goes in set, because a kernel that cleared it would otherwise look the same as one
    // that left it alone.
    r.flags = kCarryFlag;
    r = Int21(r);
    EXPECT_EQ(r.ax, ax & 0xFF00) << std::hex << ax;
    EXPECT_EQ(r.bx, 0x1234);
    EXPECT_EQ(r.flags & kCarryFlag, kCarryFlag);
  }
}

TEST_F(SystemServices, PointersOutsideRegisteredBuffersAreErrors) {
  MakeFile("a.txt", "abc");
  // The cases below name handle 5 outright, so the open must return exactly that. Mode 2 allows
  // reading and writing, which leaves the pointer as the reason for a refusal.
  ASSERT_EQ(Open("a.txt", 2), (Answer{false, 5}));
  FarPointer small;
  // Four bytes, one fewer than the count of 5 that the read and write cases pass.
  Buffer(4, small);
  struct Case {
    const char* what;
    // SI matters to 47h alone, which takes its buffer in DS:SI; the other calls use DS:DX.
    uint16_t ax, bx, cx, ds, dx, si;
  };
  const Case cases[] = {
      {"open, nothing there", 0x3D00, 0, 0, 0x9000, 0x0000, 0},
      {"create", 0x3C00, 0, 0, 0x9000, 0x0010, 0},
      {"read past the buffer's end", 0x3F00, 5, 5, small.segment, small.offset, 0},
      {"write past the buffer's end", 0x4000, 5, 5, small.segment, small.offset, 0},
      {"read into nothing", 0x3F00, 5, 1, 0x9000, 0x0000, 0},
      {"current directory", 0x4700, 0, 0, 0x9000, 0, 0x0000},
      {"find first", 0x4E00, 0, 0, 0x9000, 0x0000, 0},
      {"attributes", 0x4300, 0, 0, 0x9000, 0x0000, 0},
  };
  for (const Case& c : cases) {
    ServiceRegisters r{};
    r.ax = c.ax;
    r.bx = c.bx;
    r.cx = c.cx;
    r.ds = c.ds;
    r.dx = c.dx;
    r.si = c.si;
    EXPECT_EQ(AnswerOf(Int21(r)), Error(9)) << c.what;
  }
  // Getting all three bytes also shows that the refused write left the contents alone.
  EXPECT_EQ(Read(5, 3), std::optional<std::string>("abc"));  // the file's position did not move
}

}  // namespace
}  // namespace pcsim::dos
