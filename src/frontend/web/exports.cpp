// The calls the page makes into the WebAssembly module (web/tickwave.js).
// Strings are UTF-8; a returned string stays valid until the next call
// that returns one (tw_run_message's, until the next run ends).
#include <emscripten.h>

#include <string>
#include <vector>

#include "frontend/common/screen_image.h"
#include "frontend/web/page_file.h"
#include "frontend/web/web_session.h"
#include "machine/pcsim/clock.h"
#include "machine/pcsim/dos/cp437_decoder.h"

namespace {

std::string returned_text;
std::string run_message;
std::vector<int16_t> taken_samples;

const char* Return(std::string text) {
  returned_text = std::move(text);
  return returned_text.c_str();
}

}  // namespace

extern "C" {

// The name a browser's file is stored under in the drive's directory.
EMSCRIPTEN_KEEPALIVE const char* tw_stored_file_name(const char* browser_name) {
  return Return(web::StoredFileName(browser_name));
}

EMSCRIPTEN_KEEPALIVE const char* tw_drive_directory() { return web::kDriveDirectory; }

// Runs the program to its end (the page calls it asynchronously: it
// yields while it runs); the exit code. tw_run_message says why a run
// ended that the machine or the page ended.
EMSCRIPTEN_KEEPALIVE int tw_run(const char* file_name, const char* speed_word, const char* keys,
                                const char* encoding) {
  return web::WebSession::Get().Run({file_name, speed_word, keys, encoding}, run_message);
}

// Whether iconv (the page's) reads `encoding`.
EMSCRIPTEN_KEEPALIVE int tw_knows_encoding(const char* encoding) {
  return pcsim::dos::Cp437Decoder::Knows(encoding) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* tw_run_message() { return run_message.c_str(); }

EMSCRIPTEN_KEEPALIVE int tw_running() { return web::WebSession::Get().running() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE void tw_stop() { web::WebSession::Get().RequestStop(); }

// The page's pause (1) and continue (0): the simulated clock stands still.
EMSCRIPTEN_KEEPALIVE void tw_set_paused(int paused) {
  web::WebSession::Get().SetPaused(paused != 0);
}

// A key by its key-list name ("a", "1", "ESC", "SPACE", "ENTER", ...).
EMSCRIPTEN_KEEPALIVE int tw_press_key(const char* name) {
  return web::WebSession::Get().PressKey(name) ? 1 : 0;
}

// The screen now, as a --screens file holds it ("" before any run).
EMSCRIPTEN_KEEPALIVE const char* tw_screen() {
  pcsim::Machine* machine = web::WebSession::Get().machine();
  if (machine == nullptr) return Return("");
  return Return(web::ScreenReadout(host::CaptureScreen(machine->video()),
                                   machine->clock().ticks_since_start()));
}

// The screens at the last run's waits for a key, and its last one.
EMSCRIPTEN_KEEPALIVE int tw_key_wait_screen_count() {
  return static_cast<int>(web::WebSession::Get().key_wait_screens().size());
}

EMSCRIPTEN_KEEPALIVE const char* tw_key_wait_screen(int index) {
  const std::vector<std::string>& screens = web::WebSession::Get().key_wait_screens();
  if (index < 0 || static_cast<size_t>(index) >= screens.size()) return Return("");
  return Return(screens[static_cast<size_t>(index)]);
}

// The speaker's samples rendered since the last call (16-bit, mono, at
// tw_sample_rate_hz); tw_samples points at them.
EMSCRIPTEN_KEEPALIVE int tw_take_samples() {
  web::WebSpeaker* speaker = web::WebSession::Get().speaker();
  taken_samples.clear();
  if (speaker != nullptr) speaker->Take(taken_samples);
  return static_cast<int>(taken_samples.size());
}

EMSCRIPTEN_KEEPALIVE const int16_t* tw_samples() { return taken_samples.data(); }

EMSCRIPTEN_KEEPALIVE int tw_sample_rate_hz() { return static_cast<int>(host::kAudioSampleRateHz); }

// Simulated time of the machine now, in milliseconds.
EMSCRIPTEN_KEEPALIVE double tw_simulated_ms() {
  pcsim::Machine* machine = web::WebSession::Get().machine();
  if (machine == nullptr) return 0;
  return static_cast<double>(machine->clock().microseconds()) / 1000.0;
}

// The page has drawn the screen: how late (ms, from the browser's time
// that the machine's clock stood at) the earliest write it shows is, or
// NaN when nothing new was written since the last frame.
EMSCRIPTEN_KEEPALIVE double tw_frame_drawn(double now_ms) {
  web::WebSession& session = web::WebSession::Get();
  const int64_t since = session.undrawn_since_clocks();
  session.FrameDrawn();
  if (since < 0) return __builtin_nan("");
  return now_ms - session.WallMsOfClocks(static_cast<uint64_t>(since));
}

}  // extern "C"
