// The pipe's file as the handle services see it: its size, and the wait
// of a reader that has come to the end of what has arrived.
#include "machine/pcsim/dos/kernel_state.h"
#include "machine/pcsim/dos/text_view.h"
#include "machine/pcsim/machine.h"
#include "machine/pcsim/stream_file.h"

namespace pcsim::dos {

uint64_t StreamSize(KernelState& state, OpenFile& file) {
  StreamFile& stream = *file.stream;
  for (;;) {
    stream.Pump();
    if (!stream.refusal().empty()) state.machine.EndRun(stream.refusal_code(), stream.refusal());
    const bool ended = stream.ended();
    uint64_t size = stream.arrived();
    if (file.text_view != nullptr) {
      if (ended) file.text_view->Finish();
      size = file.text_view->size();
    }
    if (ended || size > file.position) return size;
    // Nothing more yet: the program waits as it would for a slow disk,
    // while the clock, the keys and the screen go on.
    state.machine.WaitClocks(kClocksPerTick);
  }
}

}  // namespace pcsim::dos
