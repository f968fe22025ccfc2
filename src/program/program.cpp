/*
 * Brings up the run-time, console and long-name layer before the viewer runs.
 */
#include "program/program.h"

#include "longname/layer.h"
#include "platform/runtime/console.h"
#include "platform/runtime/records.h"
#include "viewer/viewer.h"

void ProgramStart(uint16_t prefix_segment) {
  RuntimeStartup(prefix_segment);
  ConsoleStartup();
  // Reads RuntimeTable and PrefixSegment, so both must be set by now.
  longname::LayerStartup();
  ViewerMain();
}
