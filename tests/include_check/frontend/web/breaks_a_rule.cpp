// Not built: a file the include check must refuse (tests/CMakeLists.txt).
#include <emscripten.h>

#include "frontend/common/screen_json.h"
#include "frontend/linux/recordings/output_guard.h"
