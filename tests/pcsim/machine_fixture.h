// A simulated PC made current for the program-facing machine:: calls, and
// small helpers to drive its services the way the program does.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/machine.h"
#include "platform/pcsim/machine.h"
#include "platform/pcsim/settings.h"

namespace pcsim::testing {

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(MachineSettings{}); }
  void TearDown() override { SetCurrentMachine(nullptr); }

  // Replaces the machine with one of these settings.
  void Start(MachineSettings settings) {
    SetCurrentMachine(nullptr);
    machine_ = std::make_unique<Machine>(std::move(settings));
    SetCurrentMachine(machine_.get());
  }

  static ServiceRegisters Call(uint8_t number, ServiceRegisters regs) {
    machine::Interrupt(number, regs);
    return regs;
  }
  static ServiceRegisters Bios(uint8_t number, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0,
                               uint16_t dx = 0) {
    return Call(number, ServiceRegisters{ax, bx, cx, dx, 0, 0, 0, 0, 0, 0});
  }

  Machine& m() { return *machine_; }

  std::unique_ptr<Machine> machine_;
};

}  // namespace pcsim::testing
