// Not built: a file the include check must refuse (tests/CMakeLists.txt).
#include <cstdio>

#include "program/entry/program.h"
