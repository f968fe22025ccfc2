#include "frontend/common/screen_image.h"

#include <gtest/gtest.h>

#include <functional>

#include "machine/machine.h"
#include "machine/pcsim/machine.h"
#include "support/test_machine.h"

namespace host {
namespace {

ServiceRegisters Bios(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
  ServiceRegisters regs{ax, bx, 0, dx, 0, 0, 0, 0, 0, 0};
  machine::Interrupt(0x10, regs);
  return regs;
}

// The look in place answers as a fresh picture compared with the old one
// would: every part of the picture counts, and video memory the screen
// does not show does not.
TEST(ScreenStillShows, AnswersAsAFreshPictureWould) {
  struct Case {
    const char* what;
    std::function<void()> change;
    bool still;
  };
  const Case cases[] = {
      {"nothing", [] {}, true},
      {"a character", [] { machine::WriteFar8(0xB800, 2 * 81, 'x'); }, false},
      {"an attribute", [] { machine::WriteFar8(0xB800, 2 * 1999 + 1, 0x1E); }, false},
      {"below the rows shown", [] { machine::WriteFar8(0xB800, 2 * 2000, 'x'); }, true},
      {"the cursor", [] { Bios(0x0200, 0, 0x0305); }, false},
      {"the cursor's shape", [] { Bios(0x0100, 0, 0); }, false},
      {"40 columns", [] { Bios(0x0001); }, false},
  };
  for (const Case& c : cases) {
    test_support::TestMachine machine;
    machine.Start(pcsim::MachineSettings{});
    const ScreenImage before = CaptureScreen(machine->video());
    c.change();
    EXPECT_EQ(ScreenStillShows(machine->video(), before), c.still) << c.what;
    EXPECT_EQ(ScreenStillShows(machine->video(), before), CaptureScreen(machine->video()) == before)
        << c.what;
  }
}

}  // namespace
}  // namespace host
