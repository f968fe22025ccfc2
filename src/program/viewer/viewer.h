// The typing viewer's main routine and its program-wide file.
#pragma once

#include <cstdint>

#include "program/runtime/records.h"

// The file being typed: single-byte records, opened once by ViewerMain and
// closed by the farewell screen.
extern FileRecord ViewedFile;

// Reads the command line, shows the help pages or opens the file, prepares
// the typing screen and types the file. The help pages and the farewell
// screen end the program with exit code 0; the viewer returns only when it
// could not open the file, after saying so on the screen.
void ViewerMain();
