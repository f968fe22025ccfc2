// Installation and the redirect table. Every slot of the run-time's table
// (RuntimeTable) is a routine pointer: installation points all eighteen at
// the layer's replacements, and a fallback points one back at the routine
// that was in it at start-up. No code is rewritten.
#include "longname/layer.h"
#include "longname/replacements.h"
#include "platform/runtime/records.h"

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
constexpr SlotMove kSlotMoves[kRuntimeSlotCount] = {
    MoveSlot<&RuntimeRoutines::make_dir>,       MoveSlot<&RuntimeRoutines::remove_dir>,
    MoveSlot<&RuntimeRoutines::change_dir>,     MoveSlot<&RuntimeRoutines::get_current_dir>,
    MoveSlot<&RuntimeRoutines::open_file>,      MoveSlot<&RuntimeRoutines::create_file>,
    MoveSlot<&RuntimeRoutines::erase_file>,     MoveSlot<&RuntimeRoutines::rename_file>,
    MoveSlot<&RuntimeRoutines::bind_text_name>, MoveSlot<&RuntimeRoutines::bind_file_name>,
    MoveSlot<&RuntimeRoutines::close_file>,     MoveSlot<&RuntimeRoutines::arg_count>,
    MoveSlot<&RuntimeRoutines::arg_string>,     MoveSlot<&RuntimeRoutines::get_attributes>,
    MoveSlot<&RuntimeRoutines::set_attributes>, MoveSlot<&RuntimeRoutines::get_file_time>,
    MoveSlot<&RuntimeRoutines::set_file_time>,  MoveSlot<&RuntimeRoutines::search_path>,
};

// Named, so that each replacement stands beside its operation (the
// compiler holds the names to the order of RuntimeRoutines).
const RuntimeRoutines kReplacements = {
    .make_dir = longname::MakeDir,
    .remove_dir = longname::RemoveDir,
    .change_dir = longname::ChangeDir,
    .get_current_dir = longname::GetCurrentDir,
    .open_file = longname::OpenFile,
    .create_file = longname::CreateFile,
    .erase_file = longname::EraseFile,
    .rename_file = longname::RenameFile,
    .bind_text_name = longname::BindTextName,
    .bind_file_name = longname::BindFileName,
    .close_file = longname::CloseFile,
    .arg_count = longname::ArgCount,
    .arg_string = longname::ArgString,
    .get_attributes = longname::GetAttributes,
    .set_attributes = longname::SetAttributes,
    .get_file_time = longname::GetFileTime,
    .set_file_time = longname::SetFileTime,
    .search_path = longname::SearchPath,
};

// A slot number that no caller should ever give: the text goes to standard
// output and the program ends.
char bad_slot_message[] = "Uuups.\r\n";

[[noreturn]] void BadSlot() {
  LayerRegisters = ServiceRegisters{};
  LayerRegisters.ax = 0x4000;
  LayerRegisters.bx = 1;  // standard output
  LayerRegisters.cx = sizeof bad_slot_message - 1;
  const FarPointer text = machine::AddressOf(bad_slot_message, sizeof bad_slot_message);
  LayerRegisters.ds = text.segment;
  LayerRegisters.dx = text.offset;
  LayerDos();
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
