// Text files bound through the layer: BindTextName (slot 8) installs the
// layer's open routine TextOpen, which opens the file by its long name for
// input, output or append and falls back to the plain DOS services. The
// transfer and close routines it installs are the run-time's own TextRead,
// TextWrite, TextDeviceWrite and TextClose (platform/runtime/file_io.h).
#pragma once

#include <cstdint>

#include "program/longname/replacements.h"

namespace longname {

// The OpenRoutine of a text record bound by the layer, called by the
// run-time's text open with the requested mode already set (ModeInput,
// ModeOutput, or ModeInOut for append). Returns 0 or an error code.
uint16_t TextOpen(TextFileRecord& record);

// Serves an empty name opened for output or append: handle 1 (standard
// output), ModeOutput, and the handle's device information asked for.
uint16_t AttachStandardOutput(TextFileRecord& record);

}  // namespace longname
