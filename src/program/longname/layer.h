// The long-name layer: on a host that offers the DOS long-file-name
// services (INT 21h 71xxh, a Windows DOS box of version 3.95 or later), it
// stands in for the run-time's eighteen redirectable operations
// (platform/runtime/operations.h), so that files and directories can be
// named by long names. Each operation falls back to the run-time's own
// routine, for the rest of the run, the first time the host answers that
// the service behind it is not supported.
//
// src/longname/README.md says which file holds what, and where each
// operation's replacement and fallback live.
#pragma once

#include <cstdint>

#include "machine/machine.h"
#include "program/runtime/dos_service.h"
#include "program/runtime/operations.h"

namespace longname {

// CapabilityMask bits: what the layer does itself while the bit is set.
constexpr uint16_t CapExpandPath = 0x80;  // path expansion by the layer
constexpr uint16_t CapSplitPath = 0x08;   // path splitting by the layer
constexpr uint16_t CapFullName = 0x10;    // full path names from 7160h CL=0
constexpr uint16_t CapLongName = 0x40;    // long path names from 7160h CL=2
constexpr uint16_t kAllCapabilities = 0x00FF;

// The slot number given to PatchSlot that redirects nothing: the first
// past the run-time's slots, whatever their number.
constexpr uint8_t kNoSlot = kRuntimeSlotCount;

// The run-time's eighteen routines as learnt at start-up: what RestoreSlot
// puts back into a slot, and what a replacement that falls back hands its
// call to.
extern RuntimeRoutines RedirectTable;

// 0 before installation, 00FFh after it on a long-name host; bits are
// only ever cleared afterwards, each by its service's not-supported answer.
extern uint16_t CapabilityMask;

// The command tail at offset 80h of the program segment prefix: a length
// byte, then the characters. Set on every host.
extern FarPointer CommandTail;

// A caller may set it before an open: when not 0, the next ExtendedOpen asks
// the host to build the file's short alias with this number. Every
// ExtendedOpen sets it back to 0, whatever its outcome.
extern uint8_t AliasHint;

// The one register block through which every DOS call of the layer goes.
// A nested redirected operation overwrites it, so a caller fills it anew
// for each of its own calls.
extern ServiceRegisters LayerRegisters;

// Learns and saves the run-time's routines, asks the host for its Windows
// version and, on a long-name host, redirects all eighteen slots; sets
// CommandTail on every host. Runs once, after the run-time's and the
// console's start-up and before the viewer's main routine.
void LayerStartup();

// True when INT 2Fh AX=160Ah answers AX = 0 and a version in BX (major in
// BH, minor in BL), read as a signed word, of at least 3.95.
bool HostOffersLongNames();

// Points slot 0-17 at the layer's replacement; slot 18 does nothing; any
// other number writes "Uuups." and a line end to standard output and ends
// the program with exit code 0.
void PatchSlot(uint8_t slot);

// Points the slot back at the run-time's routine saved at start-up. The
// fallback step of every replacement: a restored slot stays restored.
void RestoreSlot(uint8_t slot);
inline void RestoreSlot(RuntimeSlot slot) { RestoreSlot(static_cast<uint8_t>(slot)); }

// A replacement whose service is not supported hands its operation back:
// each of these puts the operation's slot back (RestoreSlot) and hands the
// same call to the run-time's routine, whose outcome is the call's outcome.
// One per operation, named as it; inline, so that only those used are made.
namespace hand_back {
#define RUNTIME_OPERATION(Name, member, Result, Parameters, Arguments) \
  inline Result Name Parameters {                                      \
    RestoreSlot(RuntimeSlot::Name);                                    \
    return RedirectTable.member Arguments;                             \
  }
#include "program/runtime/operations.def"
#undef RUNTIME_OPERATION
}  // namespace hand_back

}  // namespace longname
