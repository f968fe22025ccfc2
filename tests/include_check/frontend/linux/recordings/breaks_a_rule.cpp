// Not built: a file the include check must refuse (tests/CMakeLists.txt).
#include <zlib.h>

#include <SDL.h>
