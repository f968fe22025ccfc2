// The text-file protocol: opening, reading lines, writing and closing a
// TextFileRecord by calling its four routines. A routine returns 0 or a
// code, which goes to PendingIoResult. Reading and writing go through the
// record's 128-byte buffer: TransferRoutine fills it when it is used up and
// empties it when it is full; FlushRoutine, when not null, runs after each
// error-free write or read-line call. A 1Ah in the text is its end.
#include "program/runtime/file_io.h"

namespace {

constexpr char kEndOfText = 0x1A;

uint16_t Run(uint32_t routine_word, TextFileRecord& record) {
  const TextRoutine routine = RoutineFromWord(routine_word);
  return routine == nullptr ? 0 : routine(record);
}

// Stores a failure's code; true when there was none.
bool Succeeded(uint16_t code) {
  if (code == 0) return true;
  PendingIoResult = code;
  return false;
}

bool InMode(const TextFileRecord& record, uint16_t mode) {
  if (record.mode == mode) return true;
  PendingIoResult = kFileNotOpen;
  return false;
}

// Makes a character available at the buffer position; false at the end
// of the file or on a failure, which stores its code and sets `failed`.
// The failure is the call's own: a code that was pending before it tells
// nothing about this read.
bool Fill(TextFileRecord& record, bool& failed) {
  if (record.buffer_position < record.buffer_end) return true;
  if (!Succeeded(Run(record.transfer_routine, record))) {
    failed = true;
    return false;
  }
  return record.buffer_position < record.buffer_end;
}

bool Flush(TextFileRecord& record) {
  return record.flush_routine == 0 || Succeeded(Run(record.flush_routine, record));
}

bool PutChar(TextFileRecord& record, char c) {
  record.buffer[record.buffer_position++] = c;
  if (record.buffer_position < record.buffer_size) return true;
  return Succeeded(Run(record.transfer_routine, record));
}

}  // namespace

// A record in ModeInput or ModeOutput is closed first; in another mode
// but ModeClosed it was never bound (102).
void OpenText(TextFileRecord& record, uint16_t requested_mode) {
  if (record.mode == ModeInput || record.mode == ModeOutput) {
    CloseText(record);
  } else if (record.mode != ModeClosed) {
    PendingIoResult = kFileNotBound;
    return;
  }
  record.mode = requested_mode;
  record.buffer_position = 0;
  record.buffer_end = 0;
  const uint16_t code = record.open_routine == 0 ? kFileNotBound : Run(record.open_routine, record);
  if (code != 0) {
    PendingIoResult = code;
    record.mode = ModeClosed;
  }
}

// The characters up to the line end (13, 10 or 13 10) or the end of the
// text; the line end is passed over. Characters beyond 255 are dropped.
void ReadTextLine(TextFileRecord& record, CountedString& line) {
  line.length = 0;
  if (!InMode(record, ModeInput)) return;
  bool failed = false;
  for (;;) {
    if (!Fill(record, failed)) break;
    const char c = record.buffer[record.buffer_position];
    if (c == kEndOfText) break;
    ++record.buffer_position;
    if (c == '\n') break;
    if (c == '\r') {
      if (Fill(record, failed) && record.buffer[record.buffer_position] == '\n') {
        ++record.buffer_position;
      }
      break;
    }
    line.Append(c);
  }
  if (!failed) Flush(record);
}

// True at the end of the file or at a 1Ah.
bool TextAtEnd(TextFileRecord& record) {
  if (!InMode(record, ModeInput)) return true;
  bool failed = false;
  if (!Fill(record, failed)) return true;
  return record.buffer[record.buffer_position] == kEndOfText;
}

void WriteText(TextFileRecord& record, const CountedString& text) {
  if (!InMode(record, ModeOutput)) return;
  for (uint16_t i = 0; i < text.length; ++i) {
    if (!PutChar(record, text.text[i])) return;
  }
  Flush(record);
}

void WriteTextLine(TextFileRecord& record, const CountedString& text) {
  if (!InMode(record, ModeOutput)) return;
  for (uint16_t i = 0; i < text.length; ++i) {
    if (!PutChar(record, text.text[i])) return;
  }
  if (!PutChar(record, '\r') || !PutChar(record, '\n')) return;
  Flush(record);
}

// Only a record in ModeInput or ModeOutput is closed (103 otherwise). An
// output record's buffer is emptied first; the record is ModeClosed
// afterwards, also when a routine failed.
void CloseText(TextFileRecord& record) {
  if (record.mode != ModeInput && record.mode != ModeOutput) {
    PendingIoResult = kFileNotOpen;
    return;
  }
  if (record.mode == ModeOutput) Succeeded(Run(record.transfer_routine, record));
  Succeeded(Run(record.close_routine, record));
  record.mode = ModeClosed;
}

void PrepareTextRecord(TextFileRecord& record, TextRoutine open, TextRoutine close) {
  record.handle = 0;
  record.mode = ModeClosed;
  record.buffer_size = kTextBufferSize;
  record.reserved = 0;
  record.buffer_position = 0;
  record.buffer_end = 0;
  record.buffer_address = machine::AddressOf(record.buffer, kTextBufferSize);
  record.open_routine = RoutineWord(open);
  record.transfer_routine = 0;
  record.flush_routine = 0;
  record.close_routine = RoutineWord(close);
  for (uint8_t& b : record.user_area) b = 0;
}
