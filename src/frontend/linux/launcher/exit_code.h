// The exit codes of `tickwave`, in one place: the launcher ends with them,
// --help's table lists them, the tests expect them. Two of them are made
// below the launcher and named here: the program's own for a file it could
// not open, and the simulated PC's for a headless run out of keys.
#pragma once

#include <cstdint>

#include "machine/pcsim/keyboard.h"
#include "program/entry/program.h"

namespace host {

enum class ExitCode : uint8_t {
  Ended = 0,           // the program ended; --help; --version
  HostFailure = 1,     // no usable terminal, a recording not written in full, an internal error
  BadCommandLine = 2,  // an option, FILE or a recording's path that cannot be taken
  OutOfKeys = pcsim::kOutOfKeysExitCode,  // a headless run waits for a key --keys does not give
  UntilReached = 4,                       // the run reached the tick of --until
  OpenFailed = kOpenFailedExitCode,       // the program could not open FILE
  CtrlCPair = 130,  // Ctrl+C twice within two seconds, the shell's code for an interrupt
};

// A run ended by signal N exits as the signal's: the shell shows 128 + N.
constexpr int kSignalExitBase = 128;

constexpr int Code(ExitCode code) { return static_cast<int>(code); }

}  // namespace host
