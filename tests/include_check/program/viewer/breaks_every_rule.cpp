// Not built: the folder the include check must refuse (tests/CMakeLists.txt).
#include <stdio.h>

#include <cstdint>

#include "machine/machine.h"
#include "program/runtime/records.h"
#include "program/viewer/viewer.h"

#ifdef __linux__
#include "machine/pcsim/memory.h"
#endif
#include "program/longname/layer.h"
