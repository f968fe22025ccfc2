#include "host/live_front_end.h"

#include "host/screen_image.h"
#include "host/terminal_session.h"
#include "platform/pcsim/keyboard.h"
#include "platform/pcsim/video.h"

namespace host {
namespace {

// How often the terminal is drawn and read: 100 times a second.
constexpr auto kUpdateInterval = std::chrono::milliseconds(10);

}  // namespace

std::string TooSmallMessage(int screen_rows, int terminal_rows, int terminal_columns) {
  // Short lines: autowrap is off, and the terminal may be narrow. The keys
  // still reach the program, and ESC does not end it everywhere (a help
  // page waits for space): the message says which key does what.
  return "The screen is 80x" + std::to_string(screen_rows) + ";\r\nthis terminal is " +
         std::to_string(terminal_columns) + "x" + std::to_string(terminal_rows) +
         ".\r\nMake it larger\r\nto see it. Keys\r\nstill work: space\r\nturns a help page,\r\n"
         "ESC ends the typing.";
}

LiveFrontEnd::LiveFrontEnd(pcsim::Machine& machine, TerminalSession& terminal)
    : machine_(machine), terminal_(terminal), start_(std::chrono::steady_clock::now()) {
  terminal_.Size(terminal_rows_, terminal_columns_);
  renderer_.set_terminal_rows(terminal_rows_);
}

void LiveFrontEnd::OnIdle() {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_update_ < kUpdateInterval) return;
  last_update_ = now;
  Update();
}

void LiveFrontEnd::OnKeyWait() { Update(); }

void LiveFrontEnd::OnPortWrite(uint16_t, uint16_t, uint8_t, uint64_t) { OnIdle(); }

void LiveFrontEnd::OnInterrupt(uint8_t, const ServiceRegisters&, const ServiceRegisters&,
                               uint64_t) {
  OnIdle();
}

void LiveFrontEnd::Update() {
  terminal_.TakeContinued();  // a redraw follows: it marks a resize too
  ReadKeys();
  Draw();
}

void LiveFrontEnd::ReadKeys() {
  uint8_t buffer[64];
  const auto now_ms = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now() - start_)
                                                .count());
  for (;;) {
    const size_t count = terminal_.Read(buffer, sizeof buffer);
    for (size_t i = 0; i < count; ++i) decoder_.Feed(buffer[i], now_ms);
    if (count < sizeof buffer) break;
  }
  for (PcKey key : decoder_.Take(now_ms)) machine_.keyboard().PushHostKey(key);
}

void LiveFrontEnd::Draw() {
  if (TerminalSession::TakeResized()) {
    terminal_.Size(terminal_rows_, terminal_columns_);
    renderer_.set_terminal_rows(terminal_rows_);
    renderer_.Invalidate();
    message_rows_ = 0;
  }
  const ScreenImage screen = CaptureScreen(machine_.video());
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
  if (!output_.empty()) terminal_.Write(output_);
}

void LiveFrontEnd::Finish() {
  Draw();
  terminal_.Restore();
  // As DOS leaves it: the rows down to the cursor stay on the terminal.
  terminal_.Write(FinalScreenText(CaptureScreen(machine_.video())));
}

}  // namespace host
