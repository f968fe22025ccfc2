// A simulated PC for the long-name layer's tests: the run-time's machine
// (drive C: over a fresh host directory) on a Windows host of version 4.00,
// the layer started on it, and a log of the DOS calls made afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine/pcsim/machine.h"
#include "program/longname/layer.h"
#include "program/runtime/operations.h"
#include "program/runtime/records.h"
#include "runtime_fixture.h"

class ServiceLog : public pcsim::MachineObserver {
 public:
  struct Call {
    uint8_t number;
    ServiceRegisters in;
    ServiceRegisters out;
  };
  void OnInterrupt(uint8_t number, const ServiceRegisters& in, const ServiceRegisters& out,
                   uint64_t /*clocks*/) override {
    calls.push_back({number, in, out});
  }
  // INT 21h calls with this AX (a 71xxh service) or, for `ah_only`, this AH.
  std::vector<Call> Dos(uint16_t ax) const;
  std::vector<Call> DosAh(uint8_t ah) const;
  // INT 21h calls of any long-name service.
  size_t LongNameCalls() const;

  std::vector<Call> calls;
};

class LayerTest : public RuntimeMachineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The machine anew with `adjust` applied to a Windows 4.00 host, then the
  // layer's start-up; the log starts afresh after it.
  void StartLayer(const std::function<void(pcsim::MachineSettings&)>& adjust = {});

  // Makes the listed long-name services answer "not supported".
  static void Unsupported(pcsim::MachineSettings& settings, std::vector<uint16_t> services);

  // A record bound (by the slot in force) to `name`.
  FileRecord Bound(const std::string& name);

  // Slot i of the table in force, and of the run-time's routines as the
  // layer learnt them; for comparing which routine a slot leads to.
  static void* SlotInForce(uint8_t slot);
  static void* LearntSlot(uint8_t slot);
  static bool Redirected(uint8_t slot) { return SlotInForce(slot) != LearntSlot(slot); }
  static bool Redirected(RuntimeSlot slot) { return Redirected(static_cast<uint8_t>(slot)); }

  ServiceLog log_;
};
