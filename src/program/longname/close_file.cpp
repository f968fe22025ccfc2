// CloseFile (slot 10) closes untyped and typed files. It needs no
// long-name service and never falls back, and it does exactly what the
// run-time's own routine does (only a record in ModeInOut is closed, 103
// otherwise; the standard handles 0 to 4 are never closed; ModeClosed also
// after a failed close), so the layer hands the call to that routine.
#include "program/longname/layer.h"
#include "program/longname/replacements.h"

namespace longname {

void CloseFile(FileRecord& record) { RedirectTable.close_file(record); }

}  // namespace longname
