// Not built: a file the include check must refuse (tests/CMakeLists.txt).
#pragma once

#include <cstdint>
#include <vector>
