// The live run in a terminal: every few milliseconds of wall-clock time it
// draws the screen's changes, reads the keys typed and hands them to the
// machine's keyboard. A terminal narrower than the screen gets a message
// instead, until it is made wider; a shorter one shows a view of the rows
// in use (see TerminalRenderer).
#pragma once

#include <chrono>
#include <cstdint>

#include "host/key_decoder.h"
#include "host/terminal_renderer.h"
#include "platform/pcsim/machine.h"

namespace host {

class TerminalSession;

class LiveFrontEnd : public pcsim::MachineObserver {
 public:
  LiveFrontEnd(pcsim::Machine& machine, TerminalSession& terminal);

  // The machine's idle call comes once a timer tick; the program's own
  // accesses give more chances, so that keys and drawing keep up.
  void OnIdle() override;
  void OnKeyWait() override;
  void OnPortWrite(uint16_t port, uint16_t value, uint8_t width, uint64_t clocks) override;
  void OnInterrupt(uint8_t number, const ServiceRegisters& in, const ServiceRegisters& out,
                   uint64_t clocks) override;
  // The run is over: the last picture, the terminal restored, and the
  // screen's rows down to the cursor written to the normal terminal.
  void Finish();

 private:
  void Update();
  void ReadKeys();
  void Draw();

  pcsim::Machine& machine_;
  TerminalSession& terminal_;
  KeyDecoder decoder_;
  TerminalRenderer renderer_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_update_{};
  int terminal_rows_ = 0;
  int terminal_columns_ = 0;
  int message_rows_ = 0;  // the screen rows the message is shown for, 0 none
  std::string output_;
};

// The message for a terminal narrower than the screen.
std::string TooSmallMessage(int screen_rows, int terminal_rows, int terminal_columns);

}  // namespace host
