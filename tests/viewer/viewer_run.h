// Whole-program runs of the viewer on the simulated PC: a machine on a
// temporary drive C:, scripted keys, and a log of what the program did
// (software interrupts, port writes, the screen at every wait for a key).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/pcsim/machine.h"
#include "machine/pcsim/settings.h"
#include "support/temp_directory.h"
#include "support/test_machine.h"

namespace viewer_test {

struct LoggedEvent {
  enum class Kind : uint8_t { Interrupt, PortWrite, KeyWait };
  Kind kind;
  uint64_t clocks;
  // Interrupt
  uint8_t number = 0;
  ServiceRegisters in{};
  ServiceRegisters out{};
  // PortWrite
  uint16_t port = 0;
  uint16_t value = 0;
  uint8_t width = 0;
  bool interrupts_enabled = true;

  uint8_t ah() const { return HighByte(in.ax); }
  uint8_t al() const { return LowByte(in.ax); }
  bool IsInt(uint8_t n, uint8_t function) const {
    return kind == Kind::Interrupt && number == n && ah() == function;
  }
  bool IsPortWrite(uint16_t p) const { return kind == Kind::PortWrite && port == p; }
};

// The text screen as the program left it at one moment.
struct ScreenShot {
  uint64_t clocks = 0;
  uint8_t mode = 0;
  uint8_t rows = 0;
  uint8_t cursor_row = 0;  // 0-based
  uint8_t cursor_col = 0;
  uint8_t cursor_start = 0;  // as the program gave it (the BIOS data area)
  uint8_t cursor_end = 0;
  std::vector<std::string> text;           // rows of 80 characters
  std::vector<std::vector<uint8_t>> attr;  // rows of 80 attributes

  static ScreenShot Take(pcsim::Machine& machine);
  // Row n counted from 1, trailing blanks cut.
  std::string Row(int n) const;
  // The attribute at row n, column c, both counted from 1.
  uint8_t AttrAt(int n, int c) const { return attr.at(n - 1).at(c - 1); }
};

struct RunOptions {
  std::string tail;  // the DOS command tail, e.g. " file.txt f"
  std::string keys;  // a key list, e.g. "1@5,ESC@40,SPACE"
  pcsim::Adapter adapter = pcsim::Adapter::Vga;
  std::optional<uint32_t> start_ticks = std::nullopt;
  // The video mode in force when the program starts.
  std::optional<uint8_t> start_mode = std::nullopt;
  // The host: a Windows DOS box offering long names by default, and the
  // services it answers "not supported".
  pcsim::HostKind host = pcsim::HostKind::WindowsDosBox;
  std::set<uint16_t> unsupported = {};
  // The program's entry; a test may wrap the start-up to watch it.
  void (*entry)(uint16_t prefix_segment) = nullptr;
  // The program's path in the environment block, when not the default.
  std::optional<std::string> program_path = std::nullopt;
  // Drive C: written through (":rw") instead of protected.
  bool writable_drive = false;
};

struct RunResult {
  int exit_code = -1;
  std::string reason;  // the machine's, when it ended the run itself
  std::vector<LoggedEvent> events;
  std::vector<ScreenShot> waits;  // the screen at each wait for a key
  ScreenShot final_screen;

  std::vector<LoggedEvent> Interrupts(uint8_t number, uint8_t function) const;
  std::vector<LoggedEvent> PortWrites(uint16_t port) const;
  // Simulated time of every byte read from the viewed file (INT 21h
  // AH=3Fh that delivered a byte): one per typed byte.
  std::vector<uint64_t> ByteReadClocks() const;
  // Index of the first event satisfying pred at or after `from`; -1 if none.
  template <typename Pred>
  int Find(Pred pred, int from = 0) const {
    for (size_t i = static_cast<size_t>(from); i < events.size(); ++i) {
      if (pred(events[i])) return static_cast<int>(i);
    }
    return -1;
  }
};

// Timer ticks of simulated time.
inline double Ticks(uint64_t clocks) {
  return static_cast<double>(clocks) / static_cast<double>(pcsim::kClocksPerTick);
}

// Median interval, in timer ticks, between consecutive typed bytes.
double MedianByteTicks(const std::vector<uint64_t>& clocks);

// The banner as the first help page and the farewell screen show it:
// row 1 empty, the title line in 9, the credit line in 10, row 4 empty.
void ExpectBannerAtTop(const ScreenShot& screen);

class ViewerRunTest : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return drive_c_.Host(name); }
  void WriteFile(const std::string& name, const std::string& bytes);
  RunResult Run(const RunOptions& options);
  pcsim::Machine& machine() { return *machine_; }

  test_support::TempDirectory drive_c_{"tw_viewer_"};
  const std::string dir_ = drive_c_.path();
  test_support::TestMachine machine_;
};

}  // namespace viewer_test
