// The one way a test makes a simulated PC: settings with drive C: over a
// temporary directory, and a machine that is the current one for the
// program-facing machine:: calls while it lives.
#pragma once

#include <memory>
#include <string>

#include "machine/pcsim/machine.h"
#include "machine/pcsim/settings.h"

namespace test_support {

// `settings` with drive C: over the host directory `drive_c` (its current
// directory `current_dir`, empty for the root) in front of the drives they
// name, and C: the current drive. `writable`: C: writes through to the
// host (":rw"); else it is a protected drive.
pcsim::MachineSettings WithDriveC(pcsim::MachineSettings settings, const std::string& drive_c,
                                  const std::string& current_dir = "", bool writable = false);

class TestMachine {
 public:
  TestMachine() = default;
  ~TestMachine() { Stop(); }
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  // Replaces the machine by one of `settings` and makes it current.
  pcsim::Machine& Start(const pcsim::MachineSettings& settings);
  // Ends the machine; none is current afterwards.
  void Stop();

  bool running() const { return machine_ != nullptr; }
  pcsim::Machine& operator*() const { return *machine_; }
  pcsim::Machine* operator->() const { return machine_.get(); }

 private:
  std::unique_ptr<pcsim::Machine> machine_;
};

}  // namespace test_support
