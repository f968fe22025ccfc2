// A stream that keeps what is written to it in memory until its file is
// given, then passes everything on to that file: the film's encoders are
// started, and may fail, before any output of the run is created or
// emptied, and their header goes out the moment the file is there.
#pragma once

#include <cstdio>
#include <string>

#include "frontend/common/result.h"

namespace host {

class DeferredStream {
 public:
  // A new stream (nullptr when none can be made). Closing it (fclose)
  // closes the file attached, if any, and frees what it held.
  static DeferredStream* Make(std::FILE*& stream);

  // Writes what the stream holds to `file` (fflush the stream first) and
  // from then on writes, seeks and closes there. The stream owns `file`
  // from here on, also when this fails (the system's reason).
  Status Attach(std::FILE* file);

 private:
  DeferredStream() = default;
  static ssize_t Write(void* cookie, const char* data, size_t size);
  static int Seek(void* cookie, off64_t* offset, int whence);
  static int Close(void* cookie);

  std::string held_;  // what was written before Attach
  size_t position_ = 0;
  std::FILE* file_ = nullptr;  // once attached
  int fd_ = -1;                // its descriptor, written directly
};

}  // namespace host
