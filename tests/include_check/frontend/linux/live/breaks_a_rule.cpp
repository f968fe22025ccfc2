// Not built: a file the include check must refuse (tests/CMakeLists.txt).
#include <SDL.h>

#include <zlib.h>
