// The layer's program-wide state. LayerStartup sets it for the run.
#include "program/longname/layer.h"

namespace longname {

RuntimeRoutines RedirectTable = RuntimeOwnRoutines;
uint16_t CapabilityMask = 0;
FarPointer CommandTail = {0x80, 0};
uint8_t AliasHint = 0;
ServiceRegisters LayerRegisters = {};

}  // namespace longname
