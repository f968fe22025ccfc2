// The live run in a terminal. It follows simulated time: what the program
// writes to the screen is drawn when the wall clock reaches the simulated
// time of the write (everything written until then in one draw), and the
// machine sleeps in between. The machine runs ahead of the wall clock
// between two sleeps, so the screen is taken as each write leaves it and
// held until its time: a character is never shown before its time, nor
// with what the program wrote after it. Keys are read once a timer tick, before every
// sleep, and while the program waits for one, when the run blocks in the
// terminal until a byte comes. A terminal narrower than the screen gets a
// message instead, until it is made wider; a shorter one shows a view of
// the rows in use (see TerminalRenderer).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "frontend/common/screen_image.h"
#include "frontend/linux/live/ctrl_c_pair.h"
#include "frontend/linux/live/key_decoder.h"
#include "frontend/linux/live/terminal_renderer.h"
#include "machine/pcsim/machine.h"

namespace host {

class TerminalSession;

class LiveFrontEnd : public pcsim::MachineObserver {
 public:
  LiveFrontEnd(pcsim::Machine& machine, TerminalSession& terminal);
  ~LiveFrontEnd() override;
  LiveFrontEnd(const LiveFrontEnd&) = delete;
  LiveFrontEnd& operator=(const LiveFrontEnd&) = delete;

  // Once a timer tick of simulated time: keys, and a screen the program
  // wrote in video memory without a service call.
  void OnIdle() override;
  // The program waits for a key: what it wrote is shown first.
  void OnKeyWait() override;
  // The machine is about to sleep: a write it made before is drawn at its
  // time, sleeping until then.
  void OnBeforeSleep() override;
  // While the program waits for a key: sleeps in the terminal until a
  // byte comes (the terminal blinks the cursor itself), a resize or a
  // continue; then reads and draws.
  bool OnWaitForHostInput() override;
  // Video services and ports mark the screen as written.
  void OnPortWrite(uint16_t port, uint16_t value, uint8_t width, uint64_t clocks) override;
  // The click's speaker writes draw nothing: a picture that falls due
  // during a burst (microseconds of wall clock) is drawn at the next
  // service call, and one noted is taken there.
  bool WatchesSpeakerPort() const override { return false; }
  void OnInterrupt(uint8_t number, const ServiceRegisters& in, const ServiceRegisters& out,
                   uint64_t clocks) override;
  // The run is over: the last picture, the terminal restored, and the
  // screen's rows down to the cursor written to the normal terminal.
  void Finish();

 private:
  // Marks the screen as written; the picture is taken at the next call
  // from the machine (a port write may be the first of a pair).
  void NoteScreenWrite();
  // Takes the picture of a noted write, stamped with the time now.
  void TakeWrittenScreen();
  // Holds `screen` for its time, unless it is what will be shown anyway.
  void HoldFrame(const ScreenImage& screen);
  // Draws the newest picture whose time the wall clock has reached: read
  // now, or as the machine's last boundary read it.
  enum class WallReading : uint8_t { Fresh, LastBoundary };
  void DrawDueFrames(WallReading reading = WallReading::Fresh);
  // The same, with a noted write's picture taken first.
  void DrawWhenDue();
  // Draws every picture held, each at its time, sleeping in between.
  void DrawAllInTime();
  // Sleeps until the wall clock reaches simulated time `clocks`.
  void SleepUntil(uint64_t clocks);
  // Every sleep of the run, the machine's pacing too: `ns`, then the keys
  // typed before and meanwhile are read, for this very boundary; a poll of
  // the terminal with no timeout costs far less than a sleep that watches
  // it (ppoll), and a ReadKeys right after, at the same simulated time
  // (the tick's), need not ask again.
  void Sleep(int64_t ns);
  static void SleepFor(void* live, int64_t ns) { static_cast<LiveFrontEnd*>(live)->Sleep(ns); }
  void TakeTerminalEvents();
  void ReadKeys();
  uint64_t NowMs() const;
  // The first Ctrl+C's notice, shown until `until_ms` or taken away.
  void ShowCtrlCNotice(uint64_t until_ms);
  void HideCtrlCNotice();
  void Draw(const ScreenImage& screen);

  pcsim::Machine& machine_;
  TerminalSession& terminal_;
  KeyDecoder decoder_;
  CtrlCPair ctrl_c_;
  TerminalRenderer renderer_;
  std::chrono::steady_clock::time_point start_;
  int terminal_rows_ = 0;
  int terminal_columns_ = 0;
  int message_rows_ = 0;  // the screen rows the message is shown for, 0 none
  // A write whose picture is not taken yet.
  bool screen_written_ = false;
  // Pictures taken and not drawn yet, oldest first, each with the
  // simulated time at which it was taken.
  struct Frame {
    uint64_t clocks;
    ScreenImage screen;
  };
  std::deque<Frame> frames_;
  // The Ctrl+C notice shown: until when, and the terminal row of its line
  // (0: the title only).
  std::optional<uint64_t> notice_until_ms_;
  int notice_row_ = 0;
  // The picture the terminal shows; redraw_: it must be drawn anew.
  ScreenImage shown_{};
  bool shown_valid_ = false;
  bool redraw_ = true;
  std::string output_;
  // The simulated time at which a sleep's end read the keys: a ReadKeys
  // at that same time, right after it, need not ask the terminal again.
  std::optional<uint64_t> keys_read_at_clocks_;
  uint64_t bytes_read_ = 0;  // from the terminal, all told
};

// The message for a terminal narrower than the screen.
std::string TooSmallMessage(int screen_rows, int terminal_rows, int terminal_columns);

}  // namespace host
