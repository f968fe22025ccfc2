/*
 * Runs the whole viewer on a simulated PC and turns what it does into a log that tests can query.
 * Run starts the machine from the options, sets a video mode if asked, scripts the keys and only
 * then attaches a Recorder, so the set-up stays out of the log. While the program runs, the
 * Recorder appends to the RunResult in the order things happen. The query functions then filter
 * that one event list, and MedianByteTicks reduces read times to a typing pace.
 */
#include "viewer_run.h"

#include <algorithm>

#include "machine/pcsim/clock.h"
#include "machine/pcsim/keyboard.h"
#include "machine/pcsim/memory.h"
#include "machine/pcsim/video.h"
#include "program/entry/program.h"

namespace viewer_test {

namespace {

// Keeps references only, so the machine and the result must both outlive its registration as
// observer.
class Recorder : public pcsim::MachineObserver {
 public:
  Recorder(pcsim::Machine& machine, RunResult& result) : machine_(machine), result_(result) {}

  void OnInterrupt(uint8_t number, const ServiceRegisters& in, const ServiceRegisters& out,
                   uint64_t clocks) override {
    LoggedEvent e{LoggedEvent::Kind::Interrupt, clocks};
    e.number = number;
    e.in = in;
    e.out = out;
    result_.events.push_back(e);
  }
  void OnPortWrite(uint16_t port, uint16_t value, uint8_t width, uint64_t clocks) override {
    LoggedEvent e{LoggedEvent::Kind::PortWrite, clocks};
    e.port = port;
    e.value = value;
    e.width = width;
    // The callback is not told the interrupt flag, so it is asked of the machine while the write
    // is being reported.
    e.interrupts_enabled = machine_.interrupts_enabled();
    result_.events.push_back(e);
  }
  void OnKeyWait() override {
    LoggedEvent e{LoggedEvent::Kind::KeyWait, machine_.clock().clocks()};
    result_.events.push_back(e);
    result_.waits.push_back(ScreenShot::Take(machine_));
  }

 private:
  pcsim::Machine& machine_;
  RunResult& result_;
};

}  // namespace

ScreenShot ScreenShot::Take(pcsim::Machine& machine) {
  pcsim::Video& video = machine.video();
  ScreenShot shot;
  shot.clocks = machine.clock().clocks();
  shot.mode = video.mode();
  shot.rows = video.rows_shown();
  shot.cursor_row = video.cursor_row();
  shot.cursor_col = video.cursor_col();
  shot.cursor_start = static_cast<uint8_t>(video.cursor_type() >> 8);
  shot.cursor_end = static_cast<uint8_t>(video.cursor_type());
  // Takes 30 rows whatever the mode shows; shot.rows tells how many of them count.
  for (uint8_t r = 0; r < 30; ++r) {
    std::string line(80, ' ');
    std::vector<uint8_t> attrs(80, 0);
    for (uint8_t c = 0; c < 80; ++c) {
      line[c] = static_cast<char>(video.CharAt(r, c));
      attrs[c] = video.AttrAt(r, c);
    }
    shot.text.push_back(line);
    shot.attr.push_back(attrs);
  }
  return shot;
}

std::string ScreenShot::Row(int n) const {
  std::string line = text.at(static_cast<size_t>(n - 1));
  // The length 2 is needed: without it the string would end at the NUL, and NUL cells would not be
  // trimmed. Leading blanks stay.
  size_t end = line.find_last_not_of(std::string(" \0", 2));
  return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

std::vector<LoggedEvent> RunResult::Interrupts(uint8_t number, uint8_t function) const {
  std::vector<LoggedEvent> out;
  for (const LoggedEvent& e : events) {
    if (e.IsInt(number, function)) out.push_back(e);
  }
  return out;
}

std::vector<LoggedEvent> RunResult::PortWrites(uint16_t port) const {
  std::vector<LoggedEvent> out;
  for (const LoggedEvent& e : events) {
    if (e.IsPortWrite(port)) out.push_back(e);
  }
  return out;
}

std::vector<uint64_t> RunResult::ByteReadClocks() const {
  std::vector<uint64_t> out;
  for (const LoggedEvent& e : events) {
    // A read at the end of the file succeeds with AX = 0, so it is not counted as a byte.
    if (e.IsInt(0x21, 0x3F) && !(e.out.flags & kCarryFlag) && e.out.ax == 1) {
      out.push_back(e.clocks);
    }
  }
  return out;
}

double MedianByteTicks(const std::vector<uint64_t>& clocks) {
  std::vector<double> gaps;
  for (size_t i = 1; i < clocks.size(); ++i) gaps.push_back(Ticks(clocks[i] - clocks[i - 1]));
  if (gaps.empty()) return 0;
  std::sort(gaps.begin(), gaps.end());
  // With an even number of gaps this takes the upper middle one: 1, 1, 2, 2 gives 2. A single long
  // gap does not shift the result as it would a mean.
  return gaps[gaps.size() / 2];
}

void ViewerRunTest::WriteFile(const std::string& name, const std::string& bytes) {
  drive_c_.WriteFile(name, bytes);
}

// Each call starts the machine again on the same drive directory, so a test can write a file once
// and run several times.
RunResult ViewerRunTest::Run(const RunOptions& options) {
  pcsim::MachineSettings settings = test_support::WithDriveC({}, dir_, "", options.writable_drive);
  settings.command_tail = options.tail;
  settings.adapter = options.adapter;
  settings.host = options.host;
  if (options.program_path) settings.program_path = *options.program_path;
  settings.unsupported_services = options.unsupported;
  if (options.start_ticks) settings.start_ticks = *options.start_ticks;
  machine_.Start(settings);
  if (options.start_mode) {
    ServiceRegisters regs{};
    regs.ax = MakeWord(0x00, *options.start_mode);
    machine_->Interrupt(0x10, regs);
    // The simulated BIOS sets text modes only; a graphics mode is told by
    // its number in the BIOS data area.
    machine_->memory().SetByte(pcsim::Linear(0x0040, 0x0049), *options.start_mode);
  }

  std::vector<pcsim::ScriptedKey> keys;
  std::string error;
  EXPECT_TRUE(pcsim::ParseKeyList(options.keys, keys, error)) << error;
  machine_->keyboard().Script(keys);

  RunResult result;
  Recorder recorder(*machine_, result);
  machine_->AddObserver(&recorder);
  result.exit_code =
      pcsim::RunProgram(*machine_, options.entry ? options.entry : ProgramStart, &result.reason);
  // The recorder is a local of this call and must be detached before it goes out of scope.
  machine_->RemoveObserver(&recorder);
  result.final_screen = ScreenShot::Take(*machine_);
  return result;
}

void ExpectBannerAtTop(const ScreenShot& screen) {
  EXPECT_EQ(screen.Row(1), "");
  // Row returns the screen's raw bytes; 0xAF and 0xAE are the closing and opening double angle
  // quotes of code page 437.
  EXPECT_EQ(screen.Row(2), "\xAF\xAF\xAF Tickwave 0.1 \xAE\xAE\xAE");
  EXPECT_EQ(screen.AttrAt(2, 1), 0x09);
  EXPECT_EQ(screen.Row(3), "Written by the Tickwave developers");
  EXPECT_EQ(screen.AttrAt(3, 1), 0x0A);
  EXPECT_EQ(screen.Row(4), "");
}

}  // namespace viewer_test
