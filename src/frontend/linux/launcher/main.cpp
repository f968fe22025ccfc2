// tickwave: the typing viewer on a simulated PC in this terminal.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "frontend/linux/launcher/exit_code.h"
#include "frontend/linux/launcher/launcher.h"

int main(int argc, char** argv) {
  try {
    return host::RunLauncher(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tickwave: %s\n", e.what());
    return host::Code(host::ExitCode::HostFailure);
  }
}
