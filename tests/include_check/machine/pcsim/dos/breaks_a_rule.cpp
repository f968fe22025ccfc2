// Not built: a file the include check must refuse (tests/CMakeLists.txt).
#include <sys/stat.h>

#include "machine/pcsim/machine.h"
#include "program/runtime/records.h"
