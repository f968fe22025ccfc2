// One run of the program on a real-time simulated PC inside the page.
//
// The page has one thread, which the program must never block: the
// machine runs ahead of the browser's clock and, where the Linux host
// would sleep, yields to the browser (emscripten_sleep, with Asyncify)
// until the clock has caught up. While it sleeps, the page draws the
// screen, takes the speaker's samples and hands keys in; the machine
// itself is only touched between its service calls, as on Linux.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/common/screen_image.h"
#include "frontend/web/web_speaker.h"
#include "machine/pcsim/machine.h"

namespace web {

// The page's file system directory that is the simulated PC's drive C:.
constexpr const char* kDriveDirectory = "/c";

// The exit code of a run that the page ended (a new file dropped, say).
constexpr uint8_t kStoppedByPage = 5;

struct RunRequest {
  std::string file_name;   // in kDriveDirectory; "" shows the help pages
  std::string speed_word;  // "s", "m", "f", or "" for the program's default
  std::string keys;        // a scripted key list, as --keys takes it ("" none)
  std::string encoding;    // the file's encoding, as --encoding ("" UTF-8 or code page 437)
};

// The screen as the --screens files hold it, one JSON object.
std::string ScreenReadout(const host::ScreenImage& screen, uint64_t tick);

class WebSession : public pcsim::MachineObserver {
 public:
  // The session the page talks to (one run at a time).
  static WebSession& Get();

  // Runs the program to its end; returns its exit code (2 with `error`
  // set for a bad key list). Yields to the browser while it runs.
  int Run(const RunRequest& request, std::string& error);
  bool running() const { return running_; }
  // Ends the run at its next yield.
  void RequestStop() { stop_requested_ = true; }
  // The page's pause: the simulated clock stands still from the run's next
  // yield (or wait for a key) until the page continues it, and then goes
  // on from where it stood rather than catching up.
  void SetPaused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }

  // A key from the page's keyboard, by its key-list name; false when the
  // name is unknown or no run takes keys.
  bool PressKey(const std::string& name);

  // The last run's machine (kept after the run, whose last screen stays
  // shown); null before the first.
  pcsim::Machine* machine() { return machine_.get(); }
  WebSpeaker* speaker() { return speaker_.get(); }
  // The screens at each wait for a key and the last one, as --screens.
  const std::vector<std::string>& key_wait_screens() const { return key_wait_screens_; }

  // For the page's pacing figures: the browser's time (ms) at which the
  // machine's clock stood at `clocks`, from the last yield's reckoning.
  double WallMsOfClocks(uint64_t clocks) const;
  // Where the screen's blinks stand: the simulated time, or while the
  // machine waits for a key without counting ticks, the browser's time.
  uint64_t BlinkMicroseconds() const;
  // The browser's time since simulated time 0, by the last yield's reckoning.
  uint64_t WallMicroseconds() const;
  // The simulated time of the earliest screen write not yet drawn, or -1;
  // FrameDrawn says it is on the canvas now.
  int64_t undrawn_since_clocks() const { return undrawn_since_clocks_; }
  void FrameDrawn() { undrawn_since_clocks_ = -1; }
  // The page has taken a frame (drawn or found unchanged): the next change
  // asks for one again.
  void FrameTaken() { frame_requested_ = false; }

  void OnKeyWait() override;
  // The program waits for a key with the speaker silent: the page's
  // thread is the browser's until a key comes (or the page ends the run),
  // with no wake-up a timer tick.
  bool OnWaitForHostInput() override;
  void OnInterrupt(uint8_t number, const ServiceRegisters& in, const ServiceRegisters& out,
                   uint64_t clocks) override;

 private:
  static void Yield(int64_t ahead_ns);
  // Sleeps while the page holds the pause (or until it ends the run).
  void HoldWhilePaused();

  std::unique_ptr<pcsim::Machine> machine_;
  std::unique_ptr<WebSpeaker> speaker_;
  std::vector<std::string> key_wait_screens_;
  bool running_ = false;
  bool stop_requested_ = false;
  bool paused_ = false;
  // The browser's time at simulated time 0.
  double wall_ms_at_zero_ = 0;
  int64_t undrawn_since_clocks_ = -1;
  bool frame_requested_ = false;
};

}  // namespace web
