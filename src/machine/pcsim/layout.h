// The fixed memory a program finds when DOS starts it: interrupt vectors,
// the BIOS data area (the video part is the display's, see Video::Reset;
// the tick count is the clock's), the PSP with the command tail and the
// environment block with the program's path.
#pragma once

#include "machine/pcsim/memory.h"
#include "machine/pcsim/settings.h"

namespace pcsim {

// Longest command tail the PSP holds (80h: length byte, 81h-FFh: the
// characters; the closing 0Dh of a full tail falls on 100h).
constexpr size_t kMaxCommandTail = 127;

void LayOutFixedMemory(Memory& memory, const MachineSettings& settings);

}  // namespace pcsim
