// The simulated PC's screen as the frame renderer takes it: what the CRT
// controller shows (the same picture the terminal draws, CaptureScreen)
// and where the VGA's blinks stand at the machine's time now.
#pragma once

#include <cstdint>

#include "frontend/common/render/screen_state.h"

namespace pcsim {
class Video;
}

namespace host {

// `microseconds`: simulated time since the start of the run, for the blinks.
render::ScreenState CaptureScreenState(const pcsim::Video& video, uint64_t microseconds);
// The same at `units` of 1/`units_per_second` second, counted exactly
// (render::BlinkPhaseAt).
render::ScreenState CaptureScreenState(const pcsim::Video& video, uint64_t units,
                                       uint64_t units_per_second);

}  // namespace host
