// The character services on the console: keys in, characters and
// '$'-terminated strings out, the input status.
#include "dos_fixture.h"
#include "machine/pcsim/keyboard.h"
#include "machine/pcsim/video.h"

namespace pcsim::dos {
namespace {

using ConsoleServices = DosTest;

TEST_F(ConsoleServices, CharacterServicesUseTheConsole) {
  ServiceRegisters r{};
  r.ax = 0x0200;
  r.dx = 'A';
  EXPECT_EQ(LowByte(Int21(r).ax), 'A');
  const FarPointer text = Text("BC$D");
  r.ax = 0x0900;
  r.ds = text.segment;
  r.dx = text.offset;
  EXPECT_EQ(LowByte(Int21(r).ax), '$');
  EXPECT_EQ(machine_->video().CharAt(0, 0), 'A');
  EXPECT_EQ(machine_->video().CharAt(0, 2), 'C');
  EXPECT_EQ(machine_->video().CharAt(0, 3), ' ');  // stopped at '$'
  r = {};
  r.ax = 0x0B00;
  EXPECT_EQ(LowByte(Int21(r).ax), 0x00);
  r.ax = 0x0600;
  r.dx = 0xFF;
  EXPECT_TRUE(Int21(r).flags & kZeroFlag);  // no key
  machine_->keyboard().Script({{0x4800, std::nullopt}, {0x1E61, std::nullopt}});
  r.ax = 0x0800;
  EXPECT_EQ(LowByte(Int21(r).ax), 0x00);  // the up arrow: 0, then its scan code
  r.ax = 0x0800;
  EXPECT_EQ(LowByte(Int21(r).ax), 0x48);
  r.ax = 0x0100;
  EXPECT_EQ(LowByte(Int21(r).ax), 'a');
  EXPECT_EQ(machine_->video().CharAt(0, 3), 'a');  // echoed
}

}  // namespace
}  // namespace pcsim::dos
