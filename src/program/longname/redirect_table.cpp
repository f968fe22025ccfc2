// Installation and the redirect table. Every slot of the run-time's table
// (RuntimeTable) is a routine pointer: installation points all eighteen at
// the layer's replacements, and a fallback points one back at the routine
// that was in it at start-up. No code is rewritten.
#include "program/longname/layer.h"
#include "program/longname/replacements.h"
#include "program/runtime/records.h"

namespace longname {

namespace {

constexpr uint16_t kWindowsVersionRequest = 0x160A;
constexpr int16_t kFirstLongNameVersion = 0x0395;  // 3.95
constexpr uint16_t kCommandTailOffset = 0x80;

// Moves one slot's routine pointer from one set of routines to another.
template <auto kMember>
void MoveSlot(RuntimeRoutines& to, const RuntimeRoutines& from) {
  to.*kMember = from.*kMember;
}
using SlotMove = void (*)(RuntimeRoutines& to, const RuntimeRoutines& from);

// In slot order (RuntimeSlot).
constexpr SlotMove kSlotMoves[] = {
#define RUNTIME_OPERATION(Name, member, Result, Parameters, Arguments) \
  MoveSlot<&RuntimeRoutines::member>,
#include "program/runtime/operations.def"
#undef RUNTIME_OPERATION
};
static_assert(sizeof kSlotMoves / sizeof kSlotMoves[0] == kRuntimeSlotCount,
              "one slot move per operation");

// The layer's replacement of each operation: the one of the same name in
// namespace longname (an operation without one does not compile).
const RuntimeRoutines kReplacements = {
#define RUNTIME_OPERATION(Name, member, Result, Parameters, Arguments) longname::Name,
#include "program/runtime/operations.def"
#undef RUNTIME_OPERATION
};
static_assert(sizeof kReplacements == kRuntimeSlotCount * sizeof kReplacements.make_dir,
              "one replacement per operation, nothing else");

// A slot number that no caller should ever give: the text goes to standard
// output and the program ends.
char bad_slot_message[] = "Uuups.\r\n";

[[noreturn]] void BadSlot() {
  LayerRegisters = ServiceRegisters{};
  LayerRegisters.ax = 0x4000;
  LayerRegisters.bx = 1;  // standard output
  LayerRegisters.cx = sizeof bad_slot_message - 1;
  const FarPointer text = machine::AddressOf(bad_slot_message, sizeof bad_slot_message);
  SetDsDx(LayerRegisters, text);
  DosService(LayerRegisters);
  ExitProgram(0);
}

}  // namespace

bool HostOffersLongNames() {
  LayerRegisters = ServiceRegisters{};
  LayerRegisters.ax = kWindowsVersionRequest;
  CallInterrupt(0x2F, LayerRegisters);
  return LayerRegisters.ax == 0 && static_cast<int16_t>(LayerRegisters.bx) >= kFirstLongNameVersion;
}

void PatchSlot(uint8_t slot) {
  if (slot == kNoSlot) return;
  if (slot > kNoSlot) BadSlot();
  kSlotMoves[slot](RuntimeTable, kReplacements);
}

void RestoreSlot(uint8_t slot) {
  if (slot < kRuntimeSlotCount) kSlotMoves[slot](RuntimeTable, RedirectTable);
}

// The state is set afresh here rather than relied on from load, so that a
// program entered twice in one process (as tests do) starts the same way.
void LayerStartup() {
  CapabilityMask = 0;
  AliasHint = 0;
  RedirectTable = RuntimeTable;  // learnt and saved, on every host
  if (HostOffersLongNames()) {
    CapabilityMask = kAllCapabilities;
    for (uint8_t slot = 0; slot < kRuntimeSlotCount; ++slot) PatchSlot(slot);
  }
  CommandTail = FarPointer{kCommandTailOffset, PrefixSegment};
}

}  // namespace longname
