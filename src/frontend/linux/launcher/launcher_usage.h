// What --help and --version print.
#pragma once

namespace host {

// The launcher's own usage text (--help), with every exit code.
const char* LauncherUsage();

// The version --version prints after "tickwave " (CMake's project version).
const char* LauncherVersion();

}  // namespace host
