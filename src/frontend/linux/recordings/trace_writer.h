// --trace=FILE: one JSON line per software interrupt and per port write, in
// the order they happen, with simulated time in microseconds and numbers as
// upper-case hex strings, after a first line that marks the file as a
// trace of this program (kTraceFirstLine):
//   {"trace":"tickwave","version":1}
//   {"t_us":N,"int":"21","ax":"3F00","bx":"0005","cx":"0001","dx":"0000","ax_out":"0001","cf":0}
//   {"t_us":N,"port":"61","out":"4A"}      (a 16-bit write: "out":"0C11")
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "frontend/common/result.h"
#include "frontend/linux/recordings/output_file.h"
#include "machine/pcsim/machine.h"

namespace host {

// The first line of every trace: the mark an earlier trace is known by.
constexpr char kTraceFirstLine[] = "{\"trace\":\"tickwave\",\"version\":1}\n";

// --trace's kind: a trace that this program wrote.
extern const OutputKind kTraceRecording;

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

  // Starts the trace in `file` (opened by an OutputGuard), which the
  // writer closes.
  void Open(std::FILE* file);
  // Checks and opens `path` on its own, or says why it cannot.
  Status Open(const std::string& path);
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
