// The layer's DOS call through its one register block.
#include "longname/layer.h"
#include "platform/dos_codes.h"
#include "platform/runtime/records.h"

namespace longname {

bool LayerDos() {
  LayerRegisters.flags = 0;
  CallDos(LayerRegisters);
  return (LayerRegisters.flags & kCarryFlag) == 0;
}

bool AnsweredNotSupported() {
  return (LayerRegisters.flags & kCarryFlag) != 0 && LayerRegisters.ax == kNotSupported;
}

}  // namespace longname
