// The BIOS data area (segment 0040h): where the BIOS keeps the keyboard
// buffer, the video state and the tick count. Constants only, so that the
// program, the DOS-side test driver and the simulated PC's BIOS share one
// name for each place; safe for the 16-bit build.
#pragma once

#include <cstdint>

namespace bda {

constexpr uint16_t kSegment = 0x0040;

constexpr uint16_t kEquipment = 0x0010;       // word
constexpr uint16_t kMemoryKb = 0x0013;        // word
constexpr uint16_t kShiftFlags = 0x0017;      // byte
constexpr uint16_t kKeyHead = 0x001A;         // word: next key to read
constexpr uint16_t kKeyTail = 0x001C;         // word: where the next key goes
constexpr uint16_t kKeyBufferFirst = 0x001E;  // 16 words up to 003Dh
constexpr uint16_t kKeyBufferEnd = 0x003E;
constexpr uint16_t kVideoMode = 0x0049;        // byte
constexpr uint16_t kColumns = 0x004A;          // word
constexpr uint16_t kPageSize = 0x004C;         // word: bytes per video page
constexpr uint16_t kPageStart = 0x004E;        // word
constexpr uint16_t kCursorPositions = 0x0050;  // 8 words: column, row per page
constexpr uint16_t kCursorShape = 0x0060;      // word: end line, start line
constexpr uint16_t kActivePage = 0x0062;       // byte
constexpr uint16_t kCrtcBase = 0x0063;         // word: 3D4h colour, 3B4h mono
constexpr uint16_t kModeControl = 0x0065;      // byte
constexpr uint16_t kPalette = 0x0066;          // byte
constexpr uint16_t kTickCount = 0x006C;        // dword
constexpr uint16_t kMidnightFlag = 0x0070;     // byte
constexpr uint16_t kBreakFlag = 0x0071;        // byte
constexpr uint16_t kKeyBufferStart = 0x0080;   // word: offset of the buffer's first word
constexpr uint16_t kKeyBufferStop = 0x0082;    // word: offset just past its last word
constexpr uint16_t kRowsMinusOne = 0x0084;     // byte: text rows - 1
constexpr uint16_t kCharHeight = 0x0085;       // word
constexpr uint16_t kVideoControl = 0x0087;     // byte
constexpr uint16_t kVideoSwitches = 0x0088;    // byte
constexpr uint16_t kVgaFlags = 0x0089;         // byte

}  // namespace bda
