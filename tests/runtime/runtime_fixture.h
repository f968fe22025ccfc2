// A simulated PC for the run-time's tests: drive C: over a fresh temporary
// host directory, a plain DOS host, the run-time started on the machine's
// program segment prefix. The directory is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "machine/pcsim/machine.h"
#include "machine/pcsim/settings.h"
#include "program/runtime/counted_string.h"
#include "support/temp_directory.h"
#include "support/test_machine.h"

class RuntimeMachineTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Builds the machine anew, with the settings changed by `adjust`.
  void Restart(const std::function<void(pcsim::MachineSettings&)>& adjust);

  pcsim::Machine& machine() { return *machine_; }
  const std::filesystem::path& host_dir() const { return host_dir_; }

  void WriteHostFile(const std::string& name, const std::string& contents);
  std::string ReadHostFile(const std::string& name) const;
  bool HostExists(const std::string& name) const;

  static CountedString Text(const std::string& text) { return ZeroToCounted(text.c_str()); }
  static std::string Str(const CountedString& text) { return std::string(text.text, text.length); }

 private:
  test_support::TempDirectory drive_c_;
  const std::filesystem::path host_dir_ = drive_c_.path();
  test_support::TestMachine machine_;
};
