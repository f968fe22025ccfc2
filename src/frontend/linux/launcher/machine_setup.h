// The simulated machine of a run, from the launcher's options: its drives,
// host, adapter, start time and mode, and the command tail with FILE placed
// where the program will open it.
#pragma once

#include <string>

#include "frontend/common/result.h"
#include "frontend/linux/launcher/launcher_options.h"
#include "machine/pcsim/settings.h"

namespace host {

struct MachineSetup {
  pcsim::MachineSettings settings;
  std::string file_host_path;  // where the program will find FILE ("" without one)
};

// The machine settings of a run: drives (C: the host root with the host
// working directory current, unless --drive maps C:), host, adapter (which
// must offer the start mode), start time and mode, command tail (at most
// 127 characters; FILE placed by PlaceFileArgument, refused by
// FileRefusal), real time unless headless.
Result<MachineSetup> MakeMachineSettings(const LauncherOptions& options,
                                         const std::string& host_cwd);

}  // namespace host
