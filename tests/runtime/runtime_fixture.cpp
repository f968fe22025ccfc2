/*
 * Starts a simulated PC with the temporary directory as its writable drive C:, then the run-time
 * on it.
 */
#include "runtime_fixture.h"

#include "program/runtime/records.h"

void RuntimeMachineTest::SetUp() { Restart({}); }

// The defaults are set first, so `adjust` can override them; RuntimeStartup comes last because it
// needs the started machine's prefix segment.
void RuntimeMachineTest::Restart(const std::function<void(pcsim::MachineSettings&)>& adjust) {
  pcsim::MachineSettings settings =
      test_support::WithDriveC({}, host_dir_.string(), "", /*writable=*/true);
  settings.host = pcsim::HostKind::PlainDos;
  if (adjust) adjust(settings);
  machine_.Start(settings);
  RuntimeStartup(machine_->prefix_segment());
}

void RuntimeMachineTest::WriteHostFile(const std::string& name, const std::string& contents) {
  drive_c_.WriteFile(name, contents);
}

std::string RuntimeMachineTest::ReadHostFile(const std::string& name) const {
  return drive_c_.ReadFile(name);
}

bool RuntimeMachineTest::HostExists(const std::string& name) const { return drive_c_.Exists(name); }
