// The run-time's file records, their modes and the run-time's own error
// codes. The error words, start-up and exit are in runtime_state.h, the
// interrupt calls in dos_service.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/machine.h"
#include "program/runtime/dos_service.h"
#include "program/runtime/runtime_state.h"

constexpr uint16_t ModeClosed = 0xD7B0;  // not open
constexpr uint16_t ModeInput = 0xD7B1;   // text, reading
constexpr uint16_t ModeOutput = 0xD7B2;  // text, writing
constexpr uint16_t ModeInOut = 0xD7B3;   // record file open; text: append request

// Run-time error codes, besides the DOS codes the services give.
constexpr uint16_t kReadPastEnd = 100;
constexpr uint16_t kShortWrite = 101;
constexpr uint16_t kFileNotBound = 102;
constexpr uint16_t kFileNotOpen = 103;
constexpr uint16_t kNameTooLong = 201;

// A file of fixed-size records.
struct FileRecord {
  uint16_t handle;
  uint16_t mode;
  uint16_t record_size;
  uint8_t private_area[26];
  uint8_t user_area[16];
  char name[80];  // zero-terminated, at most 79 characters
};

struct TextFileRecord;

// A routine of a text record: takes the record, returns 0 or an error code.
using TextRoutine = uint16_t (*)(TextFileRecord&);

// The record keeps its four routines as 32-bit far-pointer-sized words, so
// that it has the same layout on both machines; RoutineWord/RoutineFromWord
// translate (0 is the null routine).
uint32_t RoutineWord(TextRoutine routine);
TextRoutine RoutineFromWord(uint32_t word);

constexpr uint16_t kTextBufferSize = 128;

struct TextFileRecord {
  uint16_t handle;
  uint16_t mode;
  uint16_t buffer_size;
  uint16_t reserved;
  uint16_t buffer_position;
  uint16_t buffer_end;
  FarPointer buffer_address;
  uint32_t open_routine;
  uint32_t transfer_routine;
  uint32_t flush_routine;
  uint32_t close_routine;
  uint8_t user_area[16];
  char name[80];
  char buffer[kTextBufferSize];
};

// The fields a text binding sets, all but the name: handle 0, closed, the
// record's own 128-byte buffer empty, `open` and `close` as its open and
// close routines, no transfer or flush routine, the user area zero.
void PrepareTextRecord(TextFileRecord& record, TextRoutine open, TextRoutine close);

static_assert(offsetof(FileRecord, name) == offsetof(TextFileRecord, name),
              "the name stands at the same place in both records");
static_assert(offsetof(FileRecord, name) == 48, "name after 48 bytes of fields");
static_assert(sizeof(FileRecord) == 128, "record file record is 128 bytes");
static_assert(sizeof(TextFileRecord) == 256, "text file record is 256 bytes");
