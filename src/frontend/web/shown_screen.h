// What the page's canvas shows and whether the machine's screen differs
// from it, so that the page is asked for a frame only when one would
// show something new.
#pragma once

namespace web {

// Whether the screen now (cells, cursor, the blinks that show) differs
// from the frame last drawn (true before the first).
bool ScreenDiffersFromDrawn();

}  // namespace web
