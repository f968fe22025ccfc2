// The program's entry, the same on both machines: the start-up code of the
// machine calls it with the segment of the program segment prefix.
#pragma once

#include <cstdint>

// Starts the run-time, the console, the long-name layer and the viewer; never returns (the
// program ends through the run-time's exit).
[[noreturn]] void ProgramStart(uint16_t prefix_segment);
