// Not built: a file the include check must refuse (tests/CMakeLists.txt).
#include <CLI/CLI.hpp>

#include "program/entry/program.h"
#include "program/viewer/viewer.h"
