// --cast=FILE: the terminal view of the run as an asciicast v2 recording
// (the format `asciinema play` and `asciinema cat` read), stamped with
// simulated time, so that a headless run gives, in milliseconds, a
// recording that replays at the pace of the live run:
//   {"version": 2, "width": 80, "height": 30, "recorder": "tickwave"}
//   [0.000000, "o", "\u001b[?7l\u001b[0m\u001b[2J"]
//   [1.043581, "o", "H"]
// The view is drawn as the live terminal draws it, by difference, at
// every BIOS and DOS call (the console sets the cursor by the BIOS after
// each write), each timer tick and each key wait, and when the run ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "frontend/common/result.h"
#include "frontend/linux/live/terminal_renderer.h"
#include "frontend/linux/recordings/output_file.h"
#include "machine/pcsim/machine.h"

namespace host {

// `text` as a JSON string's contents: quotes, backslashes and control
// bytes escaped; other bytes (UTF-8) as they are.
std::string JsonEscaped(const std::string& text);

// The end of the header line, an extra field of it (players ignore the
// fields they do not know): the mark an earlier recording is known by.
constexpr char kCastHeaderEnd[] = ", \"recorder\": \"tickwave\"}\n";

// --cast's kind: an asciicast recording that this program wrote.
extern const OutputKind kCastRecording;

// One event line: [seconds, "o", "data"].
std::string CastOutputLine(uint64_t clocks, const std::string& data);

class CastWriter : public pcsim::MachineObserver {
 public:
  // The recording's terminal is 80 columns by `rows`: the most rows the
  // program's screens can have on the machine.
  explicit CastWriter(pcsim::Machine& machine, int rows);
  ~CastWriter() override;
  CastWriter(const CastWriter&) = delete;
  CastWriter& operator=(const CastWriter&) = delete;

  // Starts the recording in `file` (opened by an OutputGuard), which the
  // writer closes.
  void Open(std::FILE* file);
  // Checks and opens `path` on its own, or says why it cannot.
  Status Open(const std::string& path);
  // The last picture, then flushes and closes; false when a write failed.
  bool Close();

  bool WatchesPortWrites() const override { return false; }
  void OnInterrupt(uint8_t number, const ServiceRegisters& in, const ServiceRegisters& out,
                   uint64_t clocks) override;
  void OnKeyWait() override;
  void OnIdle() override;

 private:
  void Draw(uint64_t clocks);
  void Put(const std::string& line);

  pcsim::Machine& machine_;
  int rows_;
  TerminalRenderer renderer_;
  std::optional<ScreenImage> last_screen_;  // the picture drawn last
  std::string output_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace host
