#include "frontend/web/web_session.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "frontend/common/screen_json.h"
#include "frontend/web/page_file.h"
#include "frontend/web/shown_screen.h"
#include "machine/pcsim/clock.h"
#include "machine/pcsim/keyboard.h"
#include "machine/pcsim/video.h"
#include "program/entry/program.h"

namespace web {
namespace {

// Yields until the page calls Module.tickwaveWake (a key, the end of the
// run) or `timeout_ms` has passed.
// clang-format off
EM_ASYNC_JS(void, SleepUntilPageInput, (int timeout_ms), {
  await new Promise(function(resolve) {
    Module.tickwaveWake = resolve;
    setTimeout(resolve, timeout_ms);
  });
  Module.tickwaveWake = null;
});
// clang-format on

// Asks the page to draw a frame (it draws on demand, not every frame).
// clang-format off
EM_JS(void, RequestPageFrame, (), {
  if (Module.tickwaveRequestFrame) Module.tickwaveRequestFrame();
});
// clang-format on

// Hands the speaker's samples rendered so far to the page before the
// machine sleeps: the page needs no timer of its own for them. `next_ms`
// is how soon the machine hands more over (it sleeps that long), -1 when
// it waits for the page (a key, the end of a pause): the page gathers
// samples over short sleeps into fewer, longer sound buffers and queues
// what it holds before a long one.
// clang-format off
EM_JS(void, HandSamplesToPage, (double next_ms), {
  if (Module.tickwaveTakeSamples) Module.tickwaveTakeSamples(next_ms);
});
// clang-format on

// HandSamplesToPage's `next_ms` for a machine that waits for the page.
constexpr double kUntilPageInput = -1;

// A sleep ends this much before the wall clock reaches simulated time, so
// that what the program draws next is shown on time though the browser's
// timer fire a little late. Short enough that a typed character's click
// (about 15 ms) still fits in the clock's slack: one sleep a character.
constexpr double kWakeLeadMs = 2;

// Long enough to cost nothing, short enough that a lost wake-up would
// only delay a key.
constexpr int kInputWaitTimeoutMs = 1000;

double ClocksToMs(uint64_t clocks) {
  return static_cast<double>(clocks) * 1000.0 / static_cast<double>(pcsim::kTimerHz);
}

}  // namespace

std::string ScreenReadout(const host::ScreenImage& screen, uint64_t tick) {
  std::string json = host::ScreenJson(screen, tick);
  json.pop_back();  // the line end --screens puts after each screen
  return json;
}

WebSession& WebSession::Get() {
  static WebSession session;
  return session;
}

int WebSession::Run(const RunRequest& request, std::string& error) {
  std::vector<pcsim::ScriptedKey> keys;
  if (!pcsim::ParseKeyList(request.keys, keys, error)) return 2;

  pcsim::MachineSettings settings;
  settings.real_time = true;
  settings.drives.push_back({'C', kDriveDirectory, "", false});
  settings.current_drive = 'C';
  settings.command_tail = CommandTail(request.file_name, request.speed_word);
  if (!request.file_name.empty()) {
    // Read as the Linux host reads a file: bare line feeds as CR LF, UTF-8
    // (or the encoding named) as code page 437.
    settings.text_view_file = std::string(kDriveDirectory) + "/" + request.file_name;
    settings.text_view_encoding = request.encoding;
  }

  speaker_.reset();
  machine_ = std::make_unique<pcsim::Machine>(settings);
  machine_->keyboard().Script(std::move(keys));
  machine_->keyboard().set_host_input(true);
  machine_->clock().set_sleeper([](void*, int64_t ns) { WebSession::Yield(ns); }, nullptr);
  speaker_ = std::make_unique<WebSpeaker>(*machine_);
  machine_->AddObserver(speaker_.get());
  machine_->AddObserver(this);
  key_wait_screens_.clear();
  stop_requested_ = false;
  paused_ = false;
  undrawn_since_clocks_ = -1;
  frame_requested_ = false;
  wall_ms_at_zero_ = emscripten_get_now();
  running_ = true;

  std::string reason;
  const int code = pcsim::RunProgram(*machine_, ProgramStart, &reason);
  speaker_->Pump();
  key_wait_screens_.push_back(
      ScreenReadout(host::CaptureScreen(machine_->video()), machine_->clock().ticks_since_start()));
  machine_->RemoveObserver(this);
  machine_->RemoveObserver(speaker_.get());
  running_ = false;
  RequestPageFrame();
  error = reason;
  return code;
}

bool WebSession::PressKey(const std::string& name) {
  if (!running_ || machine_ == nullptr) return false;
  const std::optional<pcsim::KeyWord> key = pcsim::KeyWordByName(name);
  if (!key) return false;
  machine_->keyboard().PushHostKey(*key);
  return true;
}

double WebSession::WallMsOfClocks(uint64_t clocks) const {
  return wall_ms_at_zero_ + ClocksToMs(clocks);
}

void WebSession::HoldWhilePaused() {
  if (!paused_) return;
  HandSamplesToPage(kUntilPageInput);
  while (paused_ && !stop_requested_) SleepUntilPageInput(kInputWaitTimeoutMs);
  machine_->clock().SyncWallClock();
  wall_ms_at_zero_ = emscripten_get_now() - ClocksToMs(machine_->clock().clocks());
}

bool WebSession::OnWaitForHostInput() {
  HoldWhilePaused();
  if (machine_->keyboard().pending_host_keys() == 0 && !stop_requested_) {
    HandSamplesToPage(kUntilPageInput);
    SleepUntilPageInput(kInputWaitTimeoutMs);
  }
  HoldWhilePaused();
  if (stop_requested_) machine_->EndRun(kStoppedByPage, "ended by the page");
  return true;
}

uint64_t WebSession::WallMicroseconds() const {
  const double wall_us = (emscripten_get_now() - wall_ms_at_zero_) * 1000.0;
  return wall_us > 0 ? static_cast<uint64_t>(wall_us) : 0;
}

uint64_t WebSession::BlinkMicroseconds() const {
  return std::max(machine_->clock().microseconds(), WallMicroseconds());
}

void WebSession::OnKeyWait() {
  key_wait_screens_.push_back(
      ScreenReadout(host::CaptureScreen(machine_->video()), machine_->clock().ticks_since_start()));
}

// The program draws into video memory and sets the BIOS cursor when its
// console call returns: an INT 10h that changed what the screen shows
// marks it as shown from now and asks the page for a frame (one at a time:
// the frame takes whatever else changes before it).
void WebSession::OnInterrupt(uint8_t number, const ServiceRegisters&, const ServiceRegisters&,
                             uint64_t clocks) {
  if (number != 0x10 || frame_requested_ || !ScreenDiffersFromDrawn()) return;
  if (undrawn_since_clocks_ < 0) undrawn_since_clocks_ = static_cast<int64_t>(clocks);
  frame_requested_ = true;
  RequestPageFrame();
}

// The clock's sleep: the browser gets the thread back until the wall
// clock has nearly caught up. The clock's own reckoning follows from how far it
// is ahead, which keeps the page's figures on the same footing.
void WebSession::Yield(int64_t ahead_ns) {
  WebSession& session = Get();
  pcsim::Machine& machine = *session.machine_;
  const double ahead_ms = static_cast<double>(ahead_ns) / 1e6;
  session.wall_ms_at_zero_ = emscripten_get_now() + ahead_ms - ClocksToMs(machine.clock().clocks());
  const double sleep_ms = ahead_ms > kWakeLeadMs ? ahead_ms - kWakeLeadMs : 0;
  HandSamplesToPage(sleep_ms);
  if (sleep_ms > 0) emscripten_sleep(static_cast<unsigned>(sleep_ms));
  session.HoldWhilePaused();
  if (session.stop_requested_) machine.EndRun(kStoppedByPage, "ended by the page");
}

}  // namespace web
