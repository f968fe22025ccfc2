// The layer's calls of a DOS service on a file's name or handle, through
// the one register block (LayerRegisters).
#pragma once

#include <cstdint>

#include "program/runtime/counted_string.h"
#include "program/runtime/dos_service.h"
#include "program/runtime/records.h"

namespace longname {

// The longest name a service is handed: 255 characters and the zero byte.
constexpr uint16_t kServiceNameSize = 256;

// The area that a service writes a path into (7147h, 7160h), for one call
// at a time: the caller takes its result out before the next service call.
// Windows writes at most 260 bytes there, but the host's answer is input:
// DOSBox-X writes its long paths whole, past 260 characters in a deep tree
// (338 at the fifth level), so the area holds twice Windows' longest. The
// result keeps the first 255 characters, as every CountedString does.
constexpr uint16_t kPathAnswerSize = 520;
extern char path_answer[kPathAnswerSize];

// INT 21h with AX = function, DS:DX at the record's name field and Flags 0;
// the other registers are the caller's to set first.
ServiceAnswer RecordNameService(uint16_t function, FileRecord& record);
ServiceAnswer RecordNameService(uint16_t function, TextFileRecord& record);

// The same with the name given as a CountedString, handed to the service
// zero-terminated in DS:SI.
ServiceAnswer CountedNameService(uint16_t function, const CountedString& name);

// File information of the record's handle (71A6h): the host's 52-byte
// record, in an area with room to spare (DOSBox-X writes 53 bytes).
// Returns 0 or the service's AX: the DOS error code, or 7100h when the host
// does not offer the service.
constexpr uint16_t kFileInfoSize = 52;
constexpr uint16_t kFileInfoAreaSize = 64;
constexpr uint16_t kLastWriteTimeOffset = 20;
uint16_t FileInfoByHandle(FileRecord& record, uint8_t (&info)[kFileInfoAreaSize]);

// The 8-byte file time at `file_time` (inside a buffer of the program) as
// a packed DOS time (71A7h BL=0): the date in the high word, the time in
// the low word. Returns 0 or the service's AX, as FileInfoByHandle does.
uint16_t FileTimeToPacked(uint8_t* file_time, uint32_t& time);

}  // namespace longname
