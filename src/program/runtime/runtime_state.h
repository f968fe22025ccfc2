// The run-time's program-wide state: its error words and settings, with
// TakeIoResult, its start-up and its exit (defined in runtime_state.cpp).
#pragma once

#include <cstdint>

// Program-wide state of the run-time.
extern uint16_t PendingIoResult;  // file and directory operations
extern uint16_t ServiceError;     // attribute, time and search operations
extern uint8_t FileModeSetting;   // open mode of record files, default 2
extern uint16_t PrefixSegment;    // segment of the program segment prefix

// Returns PendingIoResult and resets it to 0.
uint16_t TakeIoResult();

// Resets the run-time's state; the first thing the program does.
void RuntimeStartup(uint16_t prefix_segment);

// Ends the program with the given exit code.
[[noreturn]] void ExitProgram(uint8_t code);
