// --screens=DIR: the writer of the screens, each in the form of
// frontend/common/screen_json.h.
#pragma once

#include <cstdio>
#include <string>

#include "frontend/common/result.h"
#include "machine/pcsim/machine.h"

namespace host {

// --screens=DIR: the screen as DIR/001.json, 002.json, ... each time the
// program waits for a key, and once more at its end (WriteFinal), each
// listed in the directory's marker (screens_marker.h) as it is written.
class ScreensWriter : public pcsim::MachineObserver {
 public:
  // `dir_fd`: the directory, opened by an OutputGuard; the writer closes
  // it. `dir`: its name, for messages.
  ScreensWriter(pcsim::Machine& machine, std::string dir, int dir_fd);
  ~ScreensWriter() override;
  ScreensWriter(const ScreensWriter&) = delete;
  ScreensWriter& operator=(const ScreensWriter&) = delete;

  // Removes the screens of an earlier run (those its marker lists, by name
  // and inode) and starts this run's marker, or says why the marker
  // cannot be written.
  Status Prepare();
  bool WatchesPortWrites() const override { return false; }
  void OnKeyWait() override;
  void WriteFinal();
  // The first screen or marker line that could not be written, if any.
  const Status& status() const { return status_; }

 private:
  void Write();

  pcsim::Machine& machine_;
  std::string dir_;
  int dir_fd_;
  std::FILE* marker_ = nullptr;
  int count_ = 0;
  Status status_;
};

}  // namespace host
