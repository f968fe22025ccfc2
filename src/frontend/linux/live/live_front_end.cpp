#include "frontend/linux/live/live_front_end.h"

#include "frontend/linux/launcher/exit_code.h"
#include "frontend/linux/live/terminal_session.h"
#include "machine/pcsim/clock.h"
#include "machine/pcsim/keyboard.h"
#include "machine/pcsim/video.h"

namespace host {
namespace {

// The most pictures held for later (the machine runs some 20 ms ahead,
// a few characters); past it the newest replaces the last one held, which
// is then drawn later, never sooner.
constexpr size_t kMaxFrames = 64;

// The video BIOS functions that only read (cursor, character, mode,
// adapter information); every other one may change what is shown.
bool VideoServiceWrites(uint8_t function) {
  switch (function) {
    case 0x03:
    case 0x08:
    case 0x0F:
    case 0x12:
    case 0x1A:
    case 0x1B: return false;
    default: return true;
  }
}

// DOS console output: characters, a string, a write to a handle.
bool DosServiceWrites(uint8_t function) {
  return function == 0x02 || function == 0x06 || function == 0x09 || function == 0x40;
}

// The VGA's ports: the CRT controller (rows, cursor, start address) and
// the other registers that change the picture.
bool IsVideoPort(uint16_t port) { return port >= 0x3B0 && port <= 0x3DF; }

}  // namespace

std::string TooSmallMessage(int screen_rows, int terminal_rows, int terminal_columns) {
  // Short lines: autowrap is off, and the terminal may be narrow. The keys
  // still reach the program, and ESC does not end it everywhere (a help
  // page waits for space): the message says which key does what.
  return "The screen is 80x" + std::to_string(screen_rows) + ";\r\nthis terminal is " +
         std::to_string(terminal_columns) + "x" + std::to_string(terminal_rows) +
         ".\r\nMake it larger\r\nto see it. Keys\r\nstill work: space\r\nturns a help page,\r\n"
         "ESC ends the typing.\r\nCtrl+C twice quits.";
}

LiveFrontEnd::LiveFrontEnd(pcsim::Machine& machine, TerminalSession& terminal)
    : machine_(machine), terminal_(terminal), start_(std::chrono::steady_clock::now()) {
  terminal_.Size(terminal_rows_, terminal_columns_);
  renderer_.set_terminal_rows(terminal_rows_);
  NoteScreenWrite();  // the first picture
  machine_.clock().set_sleeper(&LiveFrontEnd::SleepFor, this);
}

LiveFrontEnd::~LiveFrontEnd() { machine_.clock().set_sleeper(nullptr, nullptr); }

void LiveFrontEnd::Sleep(int64_t ns) {
  pcsim::Clock::SleepNs(ns);
  keys_read_at_clocks_.reset();
  ReadKeys();
  keys_read_at_clocks_ = machine_.clock().clocks();
}

void LiveFrontEnd::NoteScreenWrite() { screen_written_ = true; }

void LiveFrontEnd::HoldFrame(const ScreenImage& screen) {
  const bool same = frames_.empty() ? shown_valid_ && !redraw_ && screen == shown_
                                    : screen == frames_.back().screen;
  if (same) return;
  const uint64_t now = machine_.clock().clocks();
  if (frames_.size() >= kMaxFrames) {
    frames_.back() = Frame{now, screen};
  } else {
    frames_.push_back(Frame{now, screen});
  }
}

void LiveFrontEnd::TakeWrittenScreen() {
  if (!screen_written_) return;
  screen_written_ = false;
  HoldFrame(CaptureScreen(machine_.video()));
}

void LiveFrontEnd::DrawDueFrames(WallReading reading) {
  if (frames_.empty()) return;
  const uint64_t wall = reading == WallReading::Fresh ? machine_.clock().WallClocks()
                                                      : machine_.clock().LastWallClocks();
  if (frames_.front().clocks > wall) return;
  // Of the pictures due, only the newest is drawn: one draw for them all.
  while (frames_.size() > 1 && frames_[1].clocks <= wall) frames_.pop_front();
  Draw(frames_.front().screen);
  frames_.pop_front();
}

void LiveFrontEnd::DrawWhenDue() {
  TakeWrittenScreen();
  DrawDueFrames();
}

void LiveFrontEnd::DrawAllInTime() {
  TakeWrittenScreen();
  while (!frames_.empty()) {
    SleepUntil(frames_.front().clocks);
    DrawDueFrames();
  }
}

void LiveFrontEnd::SleepUntil(uint64_t clocks) {
  const uint64_t wall = machine_.clock().WallClocks();
  if (clocks <= wall) return;
  Sleep(static_cast<int64_t>((clocks - wall) * 1'000'000'000 / pcsim::kTimerHz));
}

void LiveFrontEnd::OnIdle() {
  TakeTerminalEvents();
  ReadKeys();
  // A write straight into video memory calls no service: looked for
  // here, once a tick, against the newest picture.
  if (!screen_written_) {
    const ScreenImage* newest = !frames_.empty()           ? &frames_.back().screen
                                : shown_valid_ && !redraw_ ? &shown_
                                                           : nullptr;
    if (newest == nullptr || !ScreenStillShows(machine_.video(), *newest)) {
      HoldFrame(CaptureScreen(machine_.video()));
    }
  }
  DrawWhenDue();
}

void LiveFrontEnd::OnKeyWait() {
  TakeTerminalEvents();
  ReadKeys();
  DrawAllInTime();
}

// The keys are read when the sleep ends.
void LiveFrontEnd::OnBeforeSleep() {
  TakeTerminalEvents();
  DrawAllInTime();
}

bool LiveFrontEnd::OnWaitForHostInput() {
  TakeTerminalEvents();
  const uint64_t bytes_before = bytes_read_;
  DrawAllInTime();
  // A key read while a picture waited for its time ends the wait.
  if (bytes_read_ != bytes_before) return true;
  // A lone ESC turns into the ESC key when nothing follows it in time; the
  // Ctrl+C notice goes away in time too.
  int timeout_ms = decoder_.pending() ? static_cast<int>(kEscapeTimeoutMs) : -1;
  if (notice_until_ms_) {
    const uint64_t now_ms = NowMs();
    const int left_ms =
        *notice_until_ms_ > now_ms ? static_cast<int>(*notice_until_ms_ - now_ms) : 0;
    if (timeout_ms < 0 || left_ms < timeout_ms) timeout_ms = left_ms;
  }
  terminal_.WaitForInput(timeout_ms);
  keys_read_at_clocks_.reset();  // time went by with the machine's clock held
  TakeTerminalEvents();
  ReadKeys();
  DrawAllInTime();
  return true;
}

// A write to a video port is often the first of a pair (an index, then its
// register; the cursor's two halves): its picture is taken at the next call.
void LiveFrontEnd::OnPortWrite(uint16_t port, uint16_t, uint8_t, uint64_t) {
  if (IsVideoPort(port)) {
    NoteScreenWrite();
    return;
  }
  // Another port (the timer's; the speaker's, when the sound has it told):
  // only a picture noted or held needs a look. A continue or a resize
  // waits for the next service call or sleep, which take them before the
  // machine paces again. The wall clock's reading of the machine's last
  // boundary tells whether a picture is due.
  if (!screen_written_ && frames_.empty()) return;
  TakeWrittenScreen();
  DrawDueFrames(WallReading::LastBoundary);
}

void LiveFrontEnd::OnInterrupt(uint8_t number, const ServiceRegisters& in, const ServiceRegisters&,
                               uint64_t) {
  TakeTerminalEvents();
  const uint8_t function = HighByte(in.ax);
  if ((number == 0x10 && VideoServiceWrites(function)) ||
      (number == 0x21 && DosServiceWrites(function))) {
    NoteScreenWrite();
  }
  DrawWhenDue();
}

// A continue after a stop, or a new size: the picture is drawn anew. The
// time stopped passed for nobody: simulated time goes on from where it
// stopped, with no burst to catch up.
void LiveFrontEnd::TakeTerminalEvents() {
  if (terminal_.TakeContinued()) {  // it marks a resize too
    machine_.clock().SyncWallClock();
    keys_read_at_clocks_.reset();
    // The stop gave the title back, and the redraw clears the line.
    notice_until_ms_.reset();
  }
  if (!TerminalSession::TakeResized()) return;
  terminal_.Size(terminal_rows_, terminal_columns_);
  renderer_.set_terminal_rows(terminal_rows_);
  renderer_.Invalidate();
  message_rows_ = 0;
  redraw_ = true;
  NoteScreenWrite();
}

uint64_t LiveFrontEnd::NowMs() const {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start_)
                                   .count());
}

void LiveFrontEnd::ShowCtrlCNotice(uint64_t until_ms) {
  if (notice_until_ms_) HideCtrlCNotice();
  // A line below the PC's screen only where the terminal has rows for it;
  // the message for a narrow terminal names the keys itself.
  notice_row_ = message_rows_ == 0 && shown_valid_ && terminal_rows_ > shown_.rows &&
                        terminal_columns_ >= kScreenColumns
                    ? shown_.rows + 1
                    : 0;
  TerminalSession::SetTitleReplaced(true);
  terminal_.Write(CtrlCNoticeShowText(notice_row_));
  notice_until_ms_ = until_ms;
}

void LiveFrontEnd::HideCtrlCNotice() {
  if (!notice_until_ms_) return;
  terminal_.Write(CtrlCNoticeHideText(notice_row_));
  TerminalSession::SetTitleReplaced(false);
  notice_until_ms_.reset();
}

void LiveFrontEnd::ReadKeys() {
  uint8_t buffer[64];
  const uint64_t now_ms = NowMs();
  if (notice_until_ms_ && now_ms >= *notice_until_ms_) HideCtrlCNotice();
  const bool just_read = keys_read_at_clocks_ == machine_.clock().clocks();
  while (!just_read) {
    const size_t count = terminal_.Read(buffer, sizeof buffer);
    bytes_read_ += count;
    for (size_t i = 0; i < count; ++i) {
      // The suspend key stops the run, as it stops any job; the PC never
      // sees it.
      if (terminal_.IsSuspendKey(buffer[i])) {
        terminal_.Suspend();
        TakeTerminalEvents();
        continue;
      }
      // The first Ctrl+C is the program's key; the second ends the run at
      // once (the launcher restores the terminal).
      if (ctrl_c_.Feed(buffer[i], now_ms)) {
        machine_.EndRun(Code(ExitCode::CtrlCPair), kCtrlCPairReason);
      }
      if (buffer[i] == kCtrlCByte) ShowCtrlCNotice(*ctrl_c_.waits_until_ms());
      decoder_.Feed(buffer[i], now_ms);
    }
    if (count < sizeof buffer) break;
  }
  for (PcKey key : decoder_.Take(now_ms)) machine_.keyboard().PushHostKey(key);
}

void LiveFrontEnd::Draw(const ScreenImage& screen) {
  if (!redraw_ && shown_valid_ && screen == shown_) return;
  output_.clear();
  // A shorter terminal shows a view of the screen; a narrower one cannot.
  if (terminal_columns_ < kScreenColumns || terminal_rows_ < 1) {
    if (message_rows_ != screen.rows) {
      output_ = "\x1b[r\x1b[0m\x1b[?25l\x1b[2J\x1b[H" +
                TooSmallMessage(screen.rows, terminal_rows_, terminal_columns_);
      message_rows_ = screen.rows;
      renderer_.Invalidate();
    }
  } else {
    message_rows_ = 0;
    renderer_.Render(screen, output_);
  }
  shown_ = screen;
  shown_valid_ = true;
  redraw_ = false;
  if (!output_.empty()) {
    terminal_.Write(output_);
  }
}

void LiveFrontEnd::Finish() {
  TakeTerminalEvents();
  HideCtrlCNotice();
  frames_.clear();
  Draw(CaptureScreen(machine_.video()));
  terminal_.Restore();
  // As DOS leaves it: the rows down to the cursor stay on the terminal.
  terminal_.Write(FinalScreenText(CaptureScreen(machine_.video())));
}

}  // namespace host
