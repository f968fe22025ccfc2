// Not built: a file the include check must refuse (tests/CMakeLists.txt).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <zlib.h>
