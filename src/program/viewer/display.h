// The viewer's direct work on the video adapter: the VGA test, the switch
// to 30 text rows, and the cursor's shape.
#pragma once

#include <cstdint>

// INT 10h AX=1A00h: true for an active display code of 07h or more other
// than FFh (VGA, and MCGA too). A BIOS without the function leaves AL.
bool DetectVga();

// Switches a VGA's 80x25 colour text mode to 480 scan lines: 30 rows of
// the same 16-line cell. Tells the BIOS data area and the print-screen
// routine about the rows.
void SetThirtyRows();

// The cursor shapes SetCursorShape knows, by their letter.
constexpr char kCursorHidden = 'O';
constexpr char kCursorBlock = 'B';
constexpr char kCursorUnderline = 'S';

// INT 10h AH=01h with the scan lines of the shape; another letter does
// nothing.
void SetCursorShape(char letter);
