// The typing viewer's main routine and its program-wide file.
#pragma once

#include <cstdint>

#include "program/runtime/records.h"

// The exit code (the errorlevel a batch file tests) after the file cannot
// be opened; every other way out ends with 0.
constexpr uint8_t kOpenFailedExitCode = 5;

// The file being typed: single-byte records, opened once by ViewerMain and
// closed by the farewell screen.
extern FileRecord ViewedFile;

// Reads the command line, shows the help pages or opens the file, prepares
// the typing screen and types the file. Every way out ends the program
// with exit code 0 but a failed open (kOpenFailedExitCode).
[[noreturn]] void ViewerMain();
