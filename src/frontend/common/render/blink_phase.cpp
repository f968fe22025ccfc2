#include "frontend/common/render/screen_state.h"

namespace render {

BlinkPhase BlinkPhaseAt(uint64_t microseconds, int rows) {
  // 480 scan lines (30 rows) at 60 Hz; 400 (25 rows) and every other
  // height at 70 Hz, the VGA's text timing.
  const uint64_t refresh_hz = rows * kCellHeightPx == 480 ? 60 : 70;
  const uint64_t retraces = microseconds * refresh_hz / 1000000;
  return BlinkPhase{(retraces / 8) % 2 == 0, (retraces / 16) % 2 == 0};
}

}  // namespace render
