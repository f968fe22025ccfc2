// The program's entry, the same on both machines: the start-up code of the
// machine calls it with the segment of the program segment prefix.
#pragma once

#include <cstdint>

// The program's exit code (the errorlevel a batch file tests) after the
// file cannot be opened: a batch file, or a script on the host, learns
// that the file was not typed. Every other way out ends with 0.
constexpr uint8_t kOpenFailedExitCode = 5;

// Starts the run-time, the console, the long-name layer and the viewer; never returns (the
// program ends through the run-time's exit).
[[noreturn]] void ProgramStart(uint16_t prefix_segment);
