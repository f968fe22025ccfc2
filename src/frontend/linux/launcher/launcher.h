// The `tickwave` program: parses the host options, builds the machine,
// attaches the live terminal or the headless writers, runs the program and
// returns its exit code (2 for a bad command line, 3 when a headless run
// waits for a key that will not come, 4 when --until's tick came first,
// 5, the program's own, when it could not open FILE).
#pragma once

#include <string>
#include <vector>

namespace host {

int RunLauncher(const std::vector<std::string>& arguments);

}  // namespace host
