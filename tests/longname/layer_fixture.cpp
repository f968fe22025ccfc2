/*
 * Starts a fresh simulated machine with the long-name layer on it and records the calls made from
 * then on. SetUp goes through StartLayer, which a test may call again for a different host. The
 * log's queries pick out INT 21h calls by the AX or AH they had on entry.
 */
#include "layer_fixture.h"

#include <cstring>

std::vector<ServiceLog::Call> ServiceLog::Dos(uint16_t ax) const {
  std::vector<Call> found;
  for (const Call& c : calls) {
    if (c.number == 0x21 && c.in.ax == ax) found.push_back(c);
  }
  return found;
}

std::vector<ServiceLog::Call> ServiceLog::DosAh(uint8_t ah) const {
  std::vector<Call> found;
  for (const Call& c : calls) {
    if (c.number == 0x21 && HighByte(c.in.ax) == ah) found.push_back(c);
  }
  return found;
}

size_t ServiceLog::LongNameCalls() const { return DosAh(0x71).size(); }

void LayerTest::SetUp() {
  RuntimeMachineTest::SetUp();
  StartLayer();
}

void LayerTest::TearDown() { machine().RemoveObserver(&log_); }

void LayerTest::StartLayer(const std::function<void(pcsim::MachineSettings&)>& adjust) {
  Restart([&](pcsim::MachineSettings& settings) {
    settings.host = pcsim::HostKind::WindowsDosBox;
    settings.windows_version = 0x0400;
    if (adjust) adjust(settings);
  });
  // The log is cleared and attached only after the start-up, which keeps the layer's installation
  // calls out of what tests count.
  longname::LayerStartup();
  log_.calls.clear();
  machine().AddObserver(&log_);
}

void LayerTest::Unsupported(pcsim::MachineSettings& settings, std::vector<uint16_t> services) {
  settings.unsupported_services.insert(services.begin(), services.end());
}

FileRecord LayerTest::Bound(const std::string& name) {
  FileRecord record;
  // The fill gives every byte a known value before binding, so whole-record comparisons do not
  // depend on leftover stack contents.
  std::memset(&record, 0xAA, sizeof record);
  BindFileName(record, Text(name));
  return record;
}

namespace {

using AnyRoutine = void (*)();
static_assert(sizeof(RuntimeRoutines) == kRuntimeSlotCount * sizeof(AnyRoutine),
              "one routine pointer per slot, nothing else");

// The routines differ in signature, so the table is copied into an array of one pointer type.
// `slot` must be below kRuntimeSlotCount.
void* SlotOf(const RuntimeRoutines& routines, uint8_t slot) {
  AnyRoutine entries[kRuntimeSlotCount];
  std::memcpy(entries, &routines, sizeof entries);
  return reinterpret_cast<void*>(entries[slot]);
}

}  // namespace

void* LayerTest::SlotInForce(uint8_t slot) { return SlotOf(RuntimeTable, slot); }
void* LayerTest::LearntSlot(uint8_t slot) { return SlotOf(longname::RedirectTable, slot); }
