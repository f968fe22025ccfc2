// The words that stand for text routines in a TextFileRecord. A record
// keeps its four routines as 32-bit words so that it has the same layout
// on both machines; a word is 1 + the routine's place in this table, and
// 0 is the null routine. The run-time's own routines hold the first
// places; another routine (the long-name layer's) gets the next free place
// the first time it is stored.
#include "program/runtime/file_io.h"
#include "program/runtime/records.h"

namespace {

constexpr uint16_t kRoutineTableSize = 32;

TextRoutine routine_table[kRoutineTableSize] = {OwnTextOpen, TextRead, TextWrite, TextDeviceWrite,
                                                TextClose};
uint16_t routine_count = 5;

}  // namespace

uint32_t RoutineWord(TextRoutine routine) {
  if (routine == nullptr) return 0;
  for (uint16_t i = 0; i < routine_count; ++i) {
    if (routine_table[i] == routine) return i + 1u;
  }
  if (routine_count == kRoutineTableSize) return 0;  // full: cannot happen in this program
  routine_table[routine_count] = routine;
  return ++routine_count;
}

TextRoutine RoutineFromWord(uint32_t word) {
  if (word == 0 || word > routine_count) return nullptr;
  return routine_table[word - 1];
}
