// A simulated PC made current for the program-facing machine:: calls, and
// small helpers to drive its services the way the program does.
#pragma once

#include <gtest/gtest.h>

#include "machine/machine.h"
#include "machine/pcsim/machine.h"
#include "machine/pcsim/settings.h"
#include "support/test_machine.h"

namespace pcsim::testing {

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(MachineSettings{}); }

  // Replaces the machine with one of these settings.
  void Start(const MachineSettings& settings) { machine_.Start(settings); }

  static ServiceRegisters Call(uint8_t number, ServiceRegisters regs) {
    machine::Interrupt(number, regs);
    return regs;
  }
  static ServiceRegisters Bios(uint8_t number, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0,
                               uint16_t dx = 0) {
    return Call(number, ServiceRegisters{ax, bx, cx, dx, 0, 0, 0, 0, 0, 0});
  }

  Machine& m() { return *machine_; }

  test_support::TestMachine machine_;
};

}  // namespace pcsim::testing
