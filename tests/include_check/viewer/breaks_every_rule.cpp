// Not built: the folder the include check must refuse (tests/CMakeLists.txt).
#include <stdio.h>

#include <cstdint>

#include "platform/machine.h"
#include "platform/runtime/records.h"
#include "viewer/viewer.h"

#ifdef __linux__
#include "platform/pcsim/memory.h"
#endif
#include "longname/layer.h"
