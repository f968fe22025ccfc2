// Fixed memory as DOS leaves it for the program, and the registration
// table through which services reach the program's own buffers.
#include <cstring>
#include <string>
#include <vector>

#include "machine/pcsim/bios_data.h"
#include "machine/pcsim/memory.h"
#include "machine_fixture.h"

namespace pcsim::testing {
namespace {

TEST(Registration, ServicesReachOnlyInsideARegisteredBuffer) {
  Memory memory;
  uint8_t buffer[16] = {};
  const FarPointer p = memory.Register(buffer, sizeof buffer);
  EXPECT_EQ(memory.Resolve(p.segment, p.offset, 16), buffer);
  EXPECT_EQ(memory.Resolve(p.segment, static_cast<uint16_t>(p.offset + 15), 1), buffer + 15);
  struct Refused {
    int32_t delta;
    uint32_t size;
  };
  // In order: one byte too long, starting on the last byte and running over, starting just past
  // the end, just before the start, before the start but reaching into the buffer, and far off in
  // the same segment. A negative delta wraps in the 16-bit cast, so offset 0 with delta -1 becomes
  // 0xFFFF.
  for (const Refused r : {Refused{0, 17}, Refused{15, 2}, Refused{16, 1}, Refused{-1, 1},
                          Refused{-1, 4}, Refused{0x1000, 1}}) {
    EXPECT_EQ(memory.Resolve(p.segment, static_cast<uint16_t>(p.offset + r.delta), r.size), nullptr)
        << "delta " << r.delta << " size " << r.size;
  }
}

TEST(Registration, UnregisteredWindowIsRefusedFixedMemoryIsNot) {
  Memory memory;
  EXPECT_EQ(memory.Resolve(0x2000, 0, 1), nullptr);  // the window, nothing there
  // Linear 0x9FFFF, the last byte below the video memory area.
  EXPECT_EQ(memory.Resolve(0x9000, 0xFFFF, 1), nullptr);
  EXPECT_NE(memory.Resolve(0x0040, 0x001E, 32), nullptr);  // BIOS data: fixed
  EXPECT_NE(memory.Resolve(0xB800, 0, 4000), nullptr);
  // A fixed range that runs into the window or past 1 MiB is refused.
  EXPECT_EQ(memory.Resolve(0x1FFF, 0x000F, 2), nullptr);
  // 0xFFFF:0x000F is linear 0xFFFFF, so the second byte would be at 0x100000. In the same way
  // 0x1FFF:0x000F is 0x1FFFF, one byte short of the window at 0x20000.
  EXPECT_EQ(memory.Resolve(0xFFFF, 0x000F, 2), nullptr);
}

TEST(Registration, SameBufferAndPartsOfItKeepTheirAddress) {
  Memory memory;
  uint8_t buffer[64] = {};
  uint8_t other[8] = {};
  const FarPointer whole = memory.Register(buffer, 64);
  const FarPointer again = memory.Register(buffer, 64);
  const FarPointer part = memory.Register(buffer + 10, 4);
  const FarPointer elsewhere = memory.Register(other, 8);
  // Compared as linear addresses, because different segment:offset pairs can name the same byte.
  EXPECT_EQ(Linear(again.segment, again.offset), Linear(whole.segment, whole.offset));
  EXPECT_EQ(Linear(part.segment, part.offset), Linear(whole.segment, whole.offset) + 10);
  EXPECT_NE(elsewhere.segment, whole.segment);
  // The repeat and the part inside the first buffer add no entry of their own.
  EXPECT_EQ(memory.registration_count(), 2u);
  EXPECT_EQ(memory.Resolve(elsewhere.segment, elsewhere.offset, 8), other);
}

TEST(Registration, ZeroStringMustEndInsideItsBuffer) {
  Memory memory;
  char name[8] = {'A', '.', 'T', 'X', 'T', 0, 'x', 'x'};
  char unterminated[4] = {'a', 'b', 'c', 'd'};
  const FarPointer p = memory.Register(name, sizeof name);
  const FarPointer q = memory.Register(unterminated, sizeof unterminated);
  std::vector<char> out;
  ASSERT_TRUE(memory.ReadZeroString(p.segment, p.offset, 79, out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "A.TXT");
  EXPECT_FALSE(memory.ReadZeroString(p.segment, p.offset, 4, out));  // longer than allowed
  // No zero in its four bytes: the search has to stop at the buffer's end, although the limit of
  // 79 would let it read on into other host memory.
  EXPECT_FALSE(memory.ReadZeroString(q.segment, q.offset, 79, out));
  EXPECT_FALSE(memory.ReadZeroString(0x3000, 0, 79, out));
}

TEST(Registration, ProgramFarAccessReachesTheBufferItself) {
  Memory memory;
  uint8_t buffer[4] = {1, 2, 3, 4};
  const FarPointer p = memory.Register(buffer, 4);
  EXPECT_EQ(memory.ReadFar8(p.segment, static_cast<uint16_t>(p.offset + 2)), 3);
  memory.WriteFar8(p.segment, p.offset, 9);
  EXPECT_EQ(buffer[0], 9);
}

TEST(Registration, AFullWindowStartsTheTableAfresh) {
  Memory memory;
  std::vector<uint8_t> big(0xFFF0);
  uint8_t small[4] = {};
  const FarPointer first = memory.Register(small, 4);
  // The window from 0x20000 to 0x9FFFF holds 524,288 bytes, while nine buffers of 0xFFE0 need
  // 589,536, so they cannot all fit. Each starts one byte later than the last and none lies inside
  // another, so no registration can be answered from an earlier one.
  for (int i = 0; i < 9; ++i) memory.Register(big.data() + i, 0xFFE0);
  EXPECT_LT(memory.registration_count(), 10u);
  // What the old address names now is a registered buffer or nothing.
  uint8_t* host = memory.Resolve(first.segment, first.offset, 1);
  // The address given out for the small buffer must no longer lead to it, since its entry went
  // with the old table.
  EXPECT_TRUE(host == nullptr || (host >= big.data() && host < big.data() + big.size()));
}

class FixedLayout : public MachineTest {
 protected:
  void SetUp() override {
    MachineSettings settings;
    settings.command_tail = " notes.txt f";
    settings.program_path = "C:\\TOOLS\\TICKWAVE.EXE";
    Start(settings);
  }
  uint8_t Psp(uint16_t offset) { return m().memory().Byte(Linear(kPrefixSegment, offset)); }
};

// Bytes 0xCD 0x20 encode INT 20h, the old way to end a program. The length at 0x80 counts the 12
// characters from 0x81 on, but not the carriage return after them.
TEST_F(FixedLayout, PrefixHoldsTheCommandTailAndTheEnvironmentSegment) {
  EXPECT_EQ(Psp(0), 0xCD);
  EXPECT_EQ(Psp(1), 0x20);
  EXPECT_EQ(Psp(0x80), 12);
  std::string tail;
  for (uint16_t i = 0; i < 12; ++i) tail += static_cast<char>(Psp(static_cast<uint16_t>(0x81 + i)));
  EXPECT_EQ(tail, " notes.txt f");
  EXPECT_EQ(Psp(0x81 + 12), 0x0D);
  EXPECT_EQ(machine::ReadFar16(kPrefixSegment, 0x2C), kEnvironmentSegment);
}

TEST_F(FixedLayout, EnvironmentEndsWithTheProgramPathAfterACountOfOne) {
  const uint8_t* env = m().memory().Raw() + Linear(kEnvironmentSegment, 0);
  std::vector<std::string> variables;
  const uint8_t* at = env;
  // Each variable ends in a zero, and an empty string ends the list. The loop stops on that last
  // zero, which has to be stepped over to reach the count word and then the path.
  while (*at != 0) {
    variables.emplace_back(reinterpret_cast<const char*>(at));
    at += variables.back().size() + 1;
  }
  ASSERT_FALSE(variables.empty());
  EXPECT_EQ(variables[0], "COMSPEC=C:\\COMMAND.COM");
  ++at;
  EXPECT_EQ(at[0] | (at[1] << 8), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(at + 2), "C:\\TOOLS\\TICKWAVE.EXE");
}

// Head and tail at 0x1A and 0x1C are equal when no key is buffered. The words at 0x80 and 0x82
// bound the ring: 0x1E up to 0x3E is 32 bytes, or 16 keys. The tick count is split into a low word
// at 0x6C and a high word at 0x6E, and starts at half a day by default.
TEST_F(FixedLayout, BiosDataAreaHasAnEmptyKeyboardBufferAndTheStartTicks) {
  EXPECT_EQ(machine::ReadFar16(0x40, 0x1A), 0x001E);
  EXPECT_EQ(machine::ReadFar16(0x40, 0x1C), 0x001E);
  EXPECT_EQ(machine::ReadFar16(0x40, 0x80), 0x001E);
  EXPECT_EQ(machine::ReadFar16(0x40, 0x82), 0x003E);
  EXPECT_EQ(machine::ReadFar16(0x40, 0x6C) | (machine::ReadFar16(0x40, 0x6E) << 16),
            kTicksPerDay / 2);
  EXPECT_EQ(machine::ReadFar8(0x40, 0x70), 0);
}

TEST(LongCommandTail, IsCutToWhatThePrefixHolds) {
  MachineSettings settings;
  settings.command_tail = std::string(200, 'x');
  test_support::TestMachine test_machine;
  Machine& machine = test_machine.Start(settings);
  EXPECT_EQ(machine.memory().Byte(Linear(kPrefixSegment, 0x80)), 127);
  EXPECT_EQ(machine.memory().Byte(Linear(kPrefixSegment, 0xFF)), 'x');
  // The 127 characters kept fill 0x81 to 0xFF, so the carriage return lands at 0x100, the first
  // byte after the 256-byte prefix.
  EXPECT_EQ(machine.memory().Byte(Linear(kPrefixSegment, 0x100)), 0x0D);
}

}  // namespace
}  // namespace pcsim::testing
