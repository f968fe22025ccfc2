// Not built: a file the include check must refuse (tests/CMakeLists.txt).
#include <vector>

#include "machine/pcsim/video.h"
