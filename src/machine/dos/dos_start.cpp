// The C++ side of the start-up: constructors, then the program's entry
// with the segment of the program segment prefix. startup.S calls it once
// the segments, the stack and .bss are set.
#include "program/entry/program.h"

using Constructor = void (*)();
extern "C" Constructor __init_array_start[];
extern "C" Constructor __init_array_end[];

extern "C" [[noreturn]] void DosStart(uint16_t prefix_segment) {
  for (Constructor* constructor = __init_array_start; constructor != __init_array_end;
       ++constructor) {
    (*constructor)();
  }
  ProgramStart(prefix_segment);
}

// Objects with destructors register them here; a DOS program ends through
// INT 21h 4Ch, so they are never run.
extern "C" int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
extern "C" {
void* __dso_handle = nullptr;
}
