// The page's picture: the screen drawn by the frame renderer as RGBA, the
// form a canvas's ImageData takes, only when it differs from the last one
// drawn (a new character, the cursor moved, a blink turned). The renderer
// draws only the rows that changed, and the page copies only those to the
// canvas: typing changes a row or two at a time.
#include <emscripten.h>

#include <algorithm>

#include "frontend/common/frame_capture.h"
#include "frontend/common/render/frame_renderer.h"
#include "frontend/web/shown_screen.h"
#include "frontend/web/web_session.h"
#include "machine/pcsim/clock.h"

namespace {

render::Frame frame;
render::ScreenState drawn_state;
bool drawn_any = false;
// The rows of pixels that the last tw_frame changed.
int dirty_top_px = 0;
int dirty_bottom_px = 0;

bool SameLayout(const render::ScreenState& a, const render::ScreenState& b) {
  return a.mode == b.mode && a.columns == b.columns && a.rows == b.rows && a.palette == b.palette &&
         a.blink_enabled == b.blink_enabled && a.line_graphics == b.line_graphics &&
         render::IsTextMode(a.mode);
}

bool CursorChanged(const render::ScreenState& a, const render::ScreenState& b) {
  return a.cursor_row != b.cursor_row || a.cursor_col != b.cursor_col ||
         a.cursor_start != b.cursor_start || a.cursor_end != b.cursor_end ||
         a.cursor_hidden != b.cursor_hidden || a.cursor_phase_on != b.cursor_phase_on;
}

bool RowHasBlinkingCell(const render::ScreenState& state, int row) {
  for (int col = 0; col < state.columns; ++col) {
    if ((state.At(row, col).attribute & 0x80) != 0) return true;
  }
  return false;
}

// Whether the renderer draws `row` anew (as it decides: its cells, the
// cursor in it, a blink in it); only for the range the page copies.
bool RowChanged(const render::ScreenState& before, const render::ScreenState& now, int row) {
  if (!std::equal(&before.At(row, 0), &before.At(row, 0) + render::kMaxColumns, &now.At(row, 0))) {
    return true;
  }
  if (CursorChanged(before, now) && (row == before.cursor_row || row == now.cursor_row)) {
    return true;
  }
  return now.blink_enabled && before.blink_phase_on != now.blink_phase_on &&
         RowHasBlinkingCell(now, row);
}

bool CursorShown(const render::ScreenState& state) {
  return render::IsTextMode(state.mode) && !state.cursor_hidden &&
         (state.cursor_start & 0x1F) <= (state.cursor_end & 0x1F) &&
         state.cursor_row < state.rows && state.cursor_col < state.columns;
}

bool BlinkingCellShown(const render::ScreenState& state) {
  if (!render::IsTextMode(state.mode) || !state.blink_enabled) return false;
  for (int row = 0; row < state.rows; ++row) {
    if (RowHasBlinkingCell(state, row)) return true;
  }
  return false;
}

// The screen now, with a blink phase that nothing on it shows set to "on":
// a hidden cursor's blink, or the blink of a screen without blinking
// characters, changes no pixel and asks for no frame.
render::ScreenState ShownState() {
  render::ScreenState state = host::CaptureScreenState(web::WebSession::Get().machine()->video(),
                                                       web::WebSession::Get().BlinkMicroseconds());
  if (!CursorShown(state)) state.cursor_phase_on = true;
  if (!BlinkingCellShown(state)) state.blink_phase_on = true;
  return state;
}

}  // namespace

bool web::ScreenDiffersFromDrawn() {
  if (web::WebSession::Get().machine() == nullptr) return false;
  return !drawn_any || !(ShownState() == drawn_state);
}

extern "C" {

// The frame's pixels when the screen has changed since the last call (or
// `force` is set), else null; the size in tw_frame_width/height, the rows
// of pixels changed in tw_frame_dirty_top/bottom.
EMSCRIPTEN_KEEPALIVE const uint8_t* tw_frame(int force) {
  web::WebSession::Get().FrameTaken();
  if (web::WebSession::Get().machine() == nullptr) return nullptr;
  const render::ScreenState state = ShownState();
  if (drawn_any && force == 0 && state == drawn_state) return nullptr;
  const int height_px = render::NativeHeightPx(state);
  if (!drawn_any || force != 0 || !SameLayout(drawn_state, state) || frame.height_px != height_px) {
    render::RenderFrame(state, frame, render::PixelFormat::Rgba32);
    dirty_top_px = 0;
    dirty_bottom_px = frame.height_px;
  } else {
    render::UpdateFrameToHeight(drawn_state, state, height_px, frame, render::PixelFormat::Rgba32);
    dirty_top_px = frame.height_px;
    dirty_bottom_px = 0;
    for (int row = 0; row < state.rows; ++row) {
      if (!RowChanged(drawn_state, state, row)) continue;
      dirty_top_px = std::min(dirty_top_px, row * render::kCellHeightPx);
      dirty_bottom_px = std::max(dirty_bottom_px, (row + 1) * render::kCellHeightPx);
    }
  }
  drawn_state = state;
  drawn_any = true;
  return frame.pixels.data();
}

EMSCRIPTEN_KEEPALIVE int tw_frame_dirty_top() { return dirty_top_px; }

EMSCRIPTEN_KEEPALIVE int tw_frame_dirty_bottom() { return dirty_bottom_px; }

// The pixels of the frame last drawn (null before the first).
EMSCRIPTEN_KEEPALIVE const uint8_t* tw_last_frame() {
  return drawn_any ? frame.pixels.data() : nullptr;
}

// Milliseconds of the browser's time until a blink that the screen shows
// (the cursor's, the characters') turns next, so that the page wakes for
// it and for nothing else; -1 when the screen shows none. While the
// machine sleeps ahead of the browser, its time stands still, and the
// blink turns when the browser's time reaches the turn.
EMSCRIPTEN_KEEPALIVE int tw_ms_to_next_blink() {
  pcsim::Machine* machine = web::WebSession::Get().machine();
  if (machine == nullptr || !drawn_any) return 1000;
  const bool cursor = CursorShown(drawn_state);
  const bool characters = BlinkingCellShown(drawn_state);
  if (!cursor && !characters) return -1;
  const uint64_t now_us = web::WebSession::Get().BlinkMicroseconds();
  const auto turned = [&](uint64_t at_us) {
    const render::BlinkPhase now = render::BlinkPhaseAt(now_us, drawn_state.rows);
    const render::BlinkPhase then = render::BlinkPhaseAt(at_us, drawn_state.rows);
    return (cursor && now.cursor_on != then.cursor_on) ||
           (characters && now.blink_on != then.blink_on);
  };
  int ms = 1;
  while (ms < 1000 && !turned(now_us + ms * 1000ull)) ++ms;
  const uint64_t wall_us = web::WebSession::Get().WallMicroseconds();
  return ms + static_cast<int>((now_us - std::min(now_us, wall_us)) / 1000);
}

EMSCRIPTEN_KEEPALIVE int tw_frame_width() { return frame.width_px; }

EMSCRIPTEN_KEEPALIVE int tw_frame_height() { return frame.height_px; }

}  // extern "C"
