// Standard input as FILE: `fortune | tickwave`, `tickwave -`, `tickwave - s`.
//
// The program finds it as C:\STDIN (pcsim/stream_file.h), read as DOS
// text as any FILE is. Headless, the pipe is read to its end before the
// run, so that a recording is the same run to run; live, the file grows as
// the text comes, and the program waits in simulated time while the pipe
// is empty, its end the pipe's end. A binary pipe (a NUL byte in its first
// 64 KiB, as for a file) is refused: headless before the run, live when
// that byte arrives, which ends the run. Keys then come from the
// controlling terminal (terminal_session.h).
#pragma once

#include <string>

#include "frontend/common/result.h"
#include "frontend/linux/launcher/launcher_options.h"
#include "machine/pcsim/settings.h"

namespace host {

// The FILE word that names standard input.
constexpr char kStandardInputWord[] = "-";

// How messages name it.
constexpr char kStandardInputShown[] = "standard input";

// Whether a run without FILE reads standard input: it is a pipe, a socket
// or a file (`tickwave < notes.txt`), not a terminal or a device.
bool StandardInputIsRedirected();

// Hands standard input to the machine as C:\STDIN for `options` (FILE is
// "-"): the stream, the text view, the command tail (the words after FILE
// as typed, from `rest_tail`); `file_host_path` the path the kernel knows it
// by. Or why standard input is refused.
Status PlaceStandardInput(const LauncherOptions& options, const std::string& rest_tail,
                          pcsim::MachineSettings& settings, std::string& tail,
                          std::string& file_host_path);

}  // namespace host
