// The page's picture: the screen drawn by the frame renderer as RGBA, the
// form a canvas's ImageData takes, only when it differs from the last one
// drawn (a new character, the cursor moved, a blink turned).
#include <emscripten.h>

#include "host/frame_capture.h"
#include "platform/pcsim/clock.h"
#include "render/frame_renderer.h"
#include "web/web_session.h"

namespace {

render::Frame frame;
render::ScreenState drawn_state;
bool drawn_any = false;

}  // namespace

extern "C" {

// The frame's pixels when the screen has changed since the last call (or
// `force` is set), else null; the size in tw_frame_width/height.
EMSCRIPTEN_KEEPALIVE const uint8_t* tw_frame(int force) {
  pcsim::Machine* machine = web::WebSession::Get().machine();
  if (machine == nullptr) return nullptr;
  const render::ScreenState state =
      host::CaptureScreenState(machine->video(), machine->clock().microseconds());
  if (drawn_any && force == 0 && state == drawn_state) return nullptr;
  render::RenderFrame(state, frame, render::PixelFormat::Rgba32);
  drawn_state = state;
  drawn_any = true;
  return frame.pixels.data();
}

EMSCRIPTEN_KEEPALIVE int tw_frame_width() { return frame.width_px; }

EMSCRIPTEN_KEEPALIVE int tw_frame_height() { return frame.height_px; }

}  // extern "C"
