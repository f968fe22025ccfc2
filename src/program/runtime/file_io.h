// Record reads, end-of-file, the text-file protocol and the other file,
// path and command-line routines that the viewer and the layer use.
#pragma once

#include <cstdint>

#include "program/runtime/counted_string.h"
#include "program/runtime/records.h"

// Reads the next record (record_size bytes) with one DOS read. A short read
// leaves the destination unchanged and stores 100; a DOS error stores its
// code; a record not in ModeInOut stores 103.
void ReadRecord(FileRecord& record, void* destination);
// Writes one record; a short write stores 101.
void WriteRecord(FileRecord& record, const void* source);
// True when the file position has reached the file's size; the position
// stays where it was. A record not in ModeInOut stores 103 and, like a
// failing service, counts as the end.
bool AtEndOfFile(FileRecord& record);

// The text-file protocol: open (ModeInput to read, ModeOutput to write,
// ModeInOut to append), read a line, write, close. Each calls the record's
// routines; a code other than 0 goes to PendingIoResult. Reading needs
// ModeInput and writing ModeOutput (103 otherwise); a read line ends at
// 13, 10 or 13 10, and a 1Ah ends the text.
void OpenText(TextFileRecord& record, uint16_t requested_mode);
void ReadTextLine(TextFileRecord& record, CountedString& line);
bool TextAtEnd(TextFileRecord& record);
void WriteText(TextFileRecord& record, const CountedString& text);
void WriteTextLine(TextFileRecord& record, const CountedString& text);
void CloseText(TextFileRecord& record);

// The run-time's own text open routine, installed by its own text binding.
uint16_t OwnTextOpen(TextFileRecord& record);
// The shared transfer and close routines.
uint16_t TextRead(TextFileRecord& record);
uint16_t TextWrite(TextFileRecord& record);
uint16_t TextDeviceWrite(TextFileRecord& record);
uint16_t TextClose(TextFileRecord& record);

// The first directory entry matching a pattern (DOS wildcards, the pattern
// taken up to 79 characters) and an attribute mask, in short form; sets
// ServiceError to 0 or the DOS code (2, 3, 18).
CountedString FindFirstMatch(const CountedString& pattern, uint16_t attribute_mask);

// The program's path as the environment block holds it (at most 254).
CountedString ProgramPath();

// Path expansion and splitting on the plain DOS services.
CountedString PlainExpandPath(const CountedString& name);
void PlainSplitPath(const CountedString& path, CountedString& dir, CountedString& name,
                    CountedString& ext);
