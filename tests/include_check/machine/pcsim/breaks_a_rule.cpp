// Not built: a file the include check must refuse (tests/CMakeLists.txt).
#include <vector>

#include "frontend/common/screen_image.h"
#include "machine/pcsim/dos/dos_kernel.h"
