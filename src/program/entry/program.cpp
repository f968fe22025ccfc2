#include "program/entry/program.h"

#include "program/longname/layer.h"
#include "program/runtime/console.h"
#include "program/runtime/records.h"
#include "program/runtime/runtime_state.h"
#include "program/viewer/viewer.h"

void ProgramStart(uint16_t prefix_segment) {
  RuntimeStartup(prefix_segment);
  ConsoleStartup();
  longname::LayerStartup();
  ViewerMain();
  // The viewer comes back only when it could not open its file.
  ExitProgram(kOpenFailedExitCode);
}
