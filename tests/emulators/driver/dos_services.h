// The few DOS and BIOS services the test driver needs, on the machine
// interface. Names are zero-terminated strings in the driver's segment.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace dos {

// Handles; kNoHandle when the file could not be opened or made.
constexpr uint16_t kNoHandle = 0xFFFF;
uint16_t OpenForReading(const char* name);
uint16_t Create(const char* name);
// Bytes read or written; 0 on an error.
uint16_t Read(uint16_t handle, void* buffer, uint16_t count);
uint16_t WriteFar(uint16_t handle, FarPointer data, uint16_t count);
uint16_t Write(uint16_t handle, const void* data, uint16_t count);
void Close(uint16_t handle);

FarPointer GetVector(uint8_t number);
void SetVector(uint8_t number, FarPointer handler);
// Segment of a new memory block of `paragraphs`; 0 when there is no room.
uint16_t Allocate(uint16_t paragraphs);
void Free(uint16_t segment);

// INT 21h 4B00h: runs `program` with the command tail (length byte, text,
// 0Dh) and waits for its end. 0 on success, else the DOS error code.
uint16_t Execute(const char* program, uint8_t* command_tail);
// INT 21h 4Dh: AL the exit code, AH how the program ended.
uint16_t ChildExitWord();

// Attributes of a file (INT 21h 4300h/4301h); false on an error.
bool GetAttributes(const char* name, uint16_t& attributes);
bool SetAttributes(const char* name, uint16_t attributes);

// The directory entries of the current directory matching *.* (files with
// the read-only, hidden, system and archive attributes), through the DTA.
struct FoundFile {
  char name[13];
  uint8_t attributes;
  uint32_t size_bytes;
};
// Fills up to `capacity` entries; returns how many.
uint8_t ListFiles(FoundFile* files, uint8_t capacity);

// INT 10h AH=00h: the video mode, screen cleared.
void SetVideoMode(uint8_t mode);
// INT 1Ah AH=01h: the BIOS tick count since midnight.
void SetTickCount(uint32_t ticks);

}  // namespace dos
