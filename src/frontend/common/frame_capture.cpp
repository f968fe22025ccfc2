/*
 * Copies the simulated PC's visible screen into the renderer's own state, then adds the cursor and
 * blink phases for the time given. The microsecond form calls the other with 1,000,000 units a
 * second, so both take one path. The picture comes from a single CaptureScreen call, but the
 * column count is read from the video itself.
 */
#include "frontend/common/frame_capture.h"

#include "frontend/common/screen_image.h"
#include "machine/pcsim/video.h"

namespace host {

// The frame renderer knows no machine: its screen holds every row one shows.
static_assert(render::kMaxRows >= pcsim::kMaxRowsShown);

render::ScreenState CaptureScreenState(const pcsim::Video& video, uint64_t microseconds) {
  return CaptureScreenState(video, microseconds, 1000000);
}

render::ScreenState CaptureScreenState(const pcsim::Video& video, uint64_t units,
                                       uint64_t units_per_second) {
  const ScreenImage image = CaptureScreen(video);
  render::ScreenState state;
  state.mode = image.mode;
  // Any width other than 40 is taken as 80, which also bounds the copy loop below.
  state.columns = video.columns() == 40 ? 40 : 80;
  state.rows = image.rows;
  state.cursor_row = image.cursor_row;
  state.cursor_col = image.cursor_col;
  state.cursor_start = image.cursor_start;
  state.cursor_end = image.cursor_end;
  state.cursor_hidden = image.cursor_hidden;
  for (int row = 0; row < image.rows; ++row) {
    for (int col = 0; col < state.columns; ++col) {
      const ScreenCell& cell = image.At(row, col);
      state.At(row, col) = {cell.character, cell.attribute};
    }
  }
  const render::BlinkPhase phase = render::BlinkPhaseAt(units, units_per_second, state.rows);
  state.cursor_phase_on = phase.cursor_on;
  state.blink_phase_on = phase.blink_on;
  return state;
}

}  // namespace host
