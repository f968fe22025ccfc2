// Not built: a file the include check must refuse (tests/CMakeLists.txt).
#include <libavcodec/avcodec.h>

#include <CLI/CLI.hpp>
