// The DOS calls that several routines share, of the run-time's own and of
// the long-name layer: the current drive (19h), selecting a drive (0Eh),
// closing a handle unless it is a standard one (3Eh), and moving a handle's
// file pointer (42h) from a place named by SeekFrom.
#pragma once

#include <cstdint>

#include "machine/dos_codes.h"  // kLastStandardHandle: the run-time never closes 0 to 4

// The current drive's letter: function 19h's drive number (0 = A) plus 'A'.
char CurrentDriveLetter();

// Selects the drive of `letter` (0Eh with DL = (letter AND DFh) - 41h, so a
// small letter counts as its capital) and reads the current drive back
// (19h): true when it is the one asked for. A character that is no letter
// names no drive and fails the comparison.
bool SelectDrive(char letter);

// Closes `handle` (3Eh) unless it is a standard handle; 0 or the DOS
// error code.
uint16_t CloseUnlessStandard(uint16_t handle);

// Where a move of the file pointer counts from: AL of function 42h.
enum class SeekFrom : uint8_t { Start = 0, Current = 1, End = 2 };

// Moves a handle's file pointer by `distance` from `from`; the new position
// in `position`. Returns 0 or the DOS error code, `position` then
// untouched.
uint16_t SeekHandle(uint16_t handle, SeekFrom from, uint32_t distance, uint32_t& position);
