/*
 * Gives each run-time test its own simulated PC, with a fresh temporary host directory as drive C.
 * SetUp makes the directory and leaves the rest to Start, which builds the machine, makes it
 * current and then runs the run-time's start-up on it. Restart swaps the machine but keeps the
 * directory, so files written earlier are still there. The host file helpers work on that
 * directory directly, without going through the machine.
 */
#include "machine_fixture.h"

#include <fstream>
#include <iterator>
#include <random>

#include "platform/runtime/records.h"

void RuntimeMachineTest::SetUp() {
  std::random_device random;
  host_dir_ = std::filesystem::temp_directory_path() /
              ("tickwave-runtime-" + std::to_string(random()) + "-" + std::to_string(random()));
  std::filesystem::create_directories(host_dir_);
  Start({});
}

void RuntimeMachineTest::TearDown() {
  // The global pointer is cleared before the machine is destroyed, so it does not dangle.
  pcsim::SetCurrentMachine(nullptr);
  machine_.reset();
  std::error_code ignored;
  // Tests may leave files read-only, which can block their removal, so owner access is restored
  // first. Errors are ignored to keep clean-up from failing a test.
  std::filesystem::permissions(host_dir_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(host_dir_, ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(host_dir_, ignored);
}

void RuntimeMachineTest::Restart(const std::function<void(pcsim::MachineSettings&)>& adjust) {
  pcsim::SetCurrentMachine(nullptr);
  machine_.reset();
  Start(adjust);
}

void RuntimeMachineTest::Start(const std::function<void(pcsim::MachineSettings&)>& adjust) {
  pcsim::MachineSettings settings;
  settings.drives = {{'C', host_dir_.string(), "", true}};
  settings.current_drive = 'C';
  settings.host = pcsim::HostKind::PlainDos;
  // The adjustment runs after the defaults and before the machine is built, so a test can replace
  // a setting or extend the drive list.
  if (adjust) adjust(settings);
  machine_ = std::make_unique<pcsim::Machine>(settings);
  pcsim::SetCurrentMachine(machine_.get());
  RuntimeStartup(machine_->prefix_segment());
}

void RuntimeMachineTest::WriteHostFile(const std::string& name, const std::string& contents) {
  const std::filesystem::path path = host_dir_ / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << contents;
}

std::string RuntimeMachineTest::ReadHostFile(const std::string& name) const {
  std::ifstream in(host_dir_ / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool RuntimeMachineTest::HostExists(const std::string& name) const {
  return std::filesystem::exists(host_dir_ / name);
}
