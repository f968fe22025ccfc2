#include "frontend/common/render/screen_state.h"

namespace render {

BlinkPhase BlinkPhaseAt(uint64_t microseconds, int rows) {
  return BlinkPhaseAt(microseconds, 1000000, rows);
}

BlinkPhase BlinkPhaseAt(uint64_t units, uint64_t units_per_second, int rows) {
  // 480 scan lines (30 rows) at 60 Hz; 400 (25 rows) and every other
  // height at 70 Hz, the VGA's text timing.
  const uint64_t refresh_hz = rows * kCellHeightPx == 480 ? 60 : 70;
  const uint64_t retraces = units * refresh_hz / units_per_second;
  return BlinkPhase{(retraces / 8) % 2 == 0, (retraces / 16) % 2 == 0};
}

}  // namespace render
