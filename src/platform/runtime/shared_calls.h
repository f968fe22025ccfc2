// Calls of the run-time that the long-name layer shares: the current and
// the selected drive, and the copies between counted and zero-terminated
// text that every name handed to DOS goes through.
#pragma once

#include <cstdint>

#include "platform/runtime/counted_string.h"

// The current drive's letter: DOS function 19h, 'A' for drive 0.
char CurrentDriveLetter();

// Makes the drive of `letter` current (0Eh, small letters taken as
// capitals) and reads the current drive back (19h): true when it is the
// one asked for. A character that is no letter names no drive.
bool SelectDrive(char letter);

// Writes at most `limit` characters of `source`, stopping at a zero byte,
// then a zero byte to `destination` (limit + 1 bytes); returns the count.
// The destination may be the source's own area: the characters then move
// one place towards its start, over the length byte.
uint16_t CountedToZero(const CountedString& source, char* destination, uint16_t limit = 255);

// The characters before the first zero byte, at most `limit` (and at most
// 255) of them.
CountedString ZeroToCounted(const char* text, uint16_t limit = 255);
