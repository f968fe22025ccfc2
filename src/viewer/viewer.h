// The typing viewer's main routine and its program-wide file.
#pragma once

#include "platform/runtime/records.h"

// The file being typed: single-byte records, opened once by ViewerMain and
// closed by the farewell screen.
extern FileRecord ViewedFile;

// Reads the command line, shows the help pages or opens the file, prepares
// the typing screen and types the file. Every way out ends the program
// with exit code 0.
[[noreturn]] void ViewerMain();
