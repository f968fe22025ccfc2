/*
 * Turns the software interrupts and port writes that the machine reports into JSON lines and
 * appends them to one stdio stream. Each observer call formats its line with a free function and
 * hands it to Put, which drops it while no file is open. Open therefore comes first, and it writes
 * the mark that HasTraceMark recognizes. A write error does not stop the run: it stays in failed_
 * until Close reports it.
 */
#include "frontend/linux/recordings/trace_writer.h"

#include "frontend/linux/recordings/output_guard.h"
#include "machine/pcsim/settings.h"

namespace host {
namespace {

std::string Hex(uint32_t value, int digits) {
  char text[12];
  // The digit count is a minimum, not a limit: with 2, 0x5 gives "05" and 0x3D9 gives "3D9".
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

bool HasTraceMark(int fd) {
  // Less the literal's terminating NUL, which Put does not write to the file.
  const size_t size = sizeof kTraceFirstLine - 1;
  return HeadOf(fd, size) == std::string(kTraceFirstLine, size);
}

}  // namespace

const OutputKind kTraceRecording{"a trace of tickwave", HasTraceMark};

uint64_t ClocksToMicroseconds(uint64_t clocks) {
  // Split so that the product cannot overflow on runs of any length.
  const uint64_t seconds = clocks / pcsim::kTimerHz;
  const uint64_t rest = clocks % pcsim::kTimerHz;
  // The rest is below kTimerHz, so its share stays under 1,000,000; a fraction of a microsecond is
  // dropped.
  return seconds * 1'000'000 + rest * 1'000'000 / pcsim::kTimerHz;
}

std::string InterruptTraceLine(uint8_t number, const ServiceRegisters& in,
                               const ServiceRegisters& out, uint64_t clocks) {
  return "{\"t_us\":" + std::to_string(ClocksToMicroseconds(clocks)) + ",\"int\":\"" +
         Hex(number, 2) + "\",\"ax\":\"" + Hex(in.ax, 4) + "\",\"bx\":\"" + Hex(in.bx, 4) +
         "\",\"cx\":\"" + Hex(in.cx, 4) + "\",\"dx\":\"" + Hex(in.dx, 4) + "\",\"ax_out\":\"" +
         Hex(out.ax, 4) + "\",\"cf\":" + ((out.flags & kCarryFlag) ? "1" : "0") + "}\n";
}

std::string PortTraceLine(uint16_t port, uint16_t value, uint8_t width, uint64_t clocks) {
  return "{\"t_us\":" + std::to_string(ClocksToMicroseconds(clocks)) + ",\"port\":\"" +
         Hex(port, 2) + "\",\"out\":\"" + Hex(value, width == 16 ? 4 : 2) + "\"}\n";
}

TraceWriter::~TraceWriter() { Close(); }

Status TraceWriter::Open(const std::string& path) {
  Result<std::FILE*> file = OpenOneOutput("--trace", path, kTraceRecording);
  if (!file) return file.error();
  Open(*file);
  return {};
}

void TraceWriter::Open(std::FILE* file) {
  file_ = file;
  Put(kTraceFirstLine);
  // On disk at once, so that a run killed now leaves a marked trace.
  if (std::fflush(file_) != 0) failed_ = true;
}

bool TraceWriter::Close() {
  if (file_ != nullptr) {
    // Lines still buffered are written here, so a full disk may show only now. With file_ cleared,
    // a second Close, such as the destructor's, just repeats the result.
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
  }
  return !failed_;
}

void TraceWriter::Put(const std::string& line) {
  if (file_ != nullptr && std::fwrite(line.data(), 1, line.size(), file_) != line.size()) {
    failed_ = true;
  }
}

void TraceWriter::OnInterrupt(uint8_t number, const ServiceRegisters& in,
                              const ServiceRegisters& out, uint64_t clocks) {
  Put(InterruptTraceLine(number, in, out, clocks));
}

void TraceWriter::OnPortWrite(uint16_t port, uint16_t value, uint8_t width, uint64_t clocks) {
  Put(PortTraceLine(port, value, width, clocks));
}

}  // namespace host
