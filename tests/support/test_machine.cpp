/*
 * Puts drive C: at the head of a machine's drive list, and keeps one owned machine at a time
 * registered as current. The current pointer is cleared before its machine is destroyed, so it is
 * not left dangling.
 */
#include "support/test_machine.h"

#include <utility>
#include <vector>

namespace test_support {

pcsim::MachineSettings WithDriveC(pcsim::MachineSettings settings, const std::string& drive_c,
                                  const std::string& current_dir, bool writable) {
  std::vector<pcsim::DriveMapping> drives = {{'C', drive_c, current_dir, writable}};
  for (const pcsim::DriveMapping& d : settings.drives) drives.push_back(d);
  settings.drives = std::move(drives);
  settings.current_drive = 'C';
  return settings;
}

pcsim::Machine& TestMachine::Start(const pcsim::MachineSettings& settings) {
  // Ends the old machine before the new one is built.
  Stop();
  machine_ = std::make_unique<pcsim::Machine>(settings);
  pcsim::SetCurrentMachine(machine_.get());
  return *machine_;
}

void TestMachine::Stop() {
  pcsim::SetCurrentMachine(nullptr);
  machine_.reset();
}

}  // namespace test_support
