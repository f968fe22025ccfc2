// The recordings of a run (--wav, --trace, --screens, --cast, --video, --png) checked before any
// of them is opened, so that a recording can never destroy what the user
// has: the typed file least of all.
//
// The rule: an output never is FILE (compared by the file itself, through
// any symbolic or hard link, not by its spelling), never is or lies in
// another output, and replaces only what an earlier run of its kind left:
// --wav, --trace, --cast, --video and --png a new path, an empty file or an
// earlier WAV file, trace, asciicast, film or picture of tickwave's (known
// by the mark in its metadata); --screens a new or empty directory or one that holds only the
// numbered screens of an earlier run (001.json, ...), which it clears
// first. Anything else, a FIFO or a device above all, is refused.
#pragma once

#include <string>

namespace host {

struct RunOutputs {
  std::string wav_path;     // "" for none
  std::string trace_path;   // "" for none
  std::string screens_dir;  // "" for none
  std::string cast_path;    // "" for none
  std::string video_path;   // "" for none
  std::string png_path;     // "" for none
};

// "" when the outputs may be written; else one line saying which output
// and why. `file_host_path`: where the program finds FILE ("" for none).
std::string CheckOutputs(const RunOutputs& outputs, const std::string& file_host_path);

// Whether `name` is one of the numbered screens --screens writes: three or
// more digits and ".json".
bool IsScreenFileName(const std::string& name);

}  // namespace host
