// --trace=FILE: one JSON line per software interrupt and per port write, in
// the order they happen, with simulated time in microseconds and numbers as
// upper-case hex strings:
//   {"t_us":N,"int":"21","ax":"3F00","bx":"0005","cx":"0001","dx":"0000","ax_out":"0001","cf":0}
//   {"t_us":N,"port":"61","out":"4A"}      (a 16-bit write: "out":"0C11")
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/pcsim/machine.h"

namespace host {

// Simulated time in whole microseconds.
uint64_t ClocksToMicroseconds(uint64_t clocks);

std::string InterruptTraceLine(uint8_t number, const ServiceRegisters& in,
                               const ServiceRegisters& out, uint64_t clocks);
std::string PortTraceLine(uint16_t port, uint16_t value, uint8_t width, uint64_t clocks);

class TraceWriter : public pcsim::MachineObserver {
 public:
  TraceWriter() = default;
  ~TraceWriter() override;
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  bool Open(const std::string& path, std::string& error);
  // Flushes and closes; false when a write failed.
  bool Close();

  void OnInterrupt(uint8_t number, const ServiceRegisters& in, const ServiceRegisters& out,
                   uint64_t clocks) override;
  void OnPortWrite(uint16_t port, uint16_t value, uint8_t width, uint64_t clocks) override;

 private:
  void Put(const std::string& line);

  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace host
