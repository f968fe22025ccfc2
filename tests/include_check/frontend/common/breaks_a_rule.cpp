// Not built: a file the include check must refuse (tests/CMakeLists.txt).
#include <string>

#include "frontend/common/render/screen_state.h"
#include "frontend/linux/live/terminal_renderer.h"
