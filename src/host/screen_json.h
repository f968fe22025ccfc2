// The screen as one JSON object, the form --screens writes:
// {"tick":N,"mode":M,"rows":R,"cursor":{"row":r,"col":c,"start":s,"end":e},
//  "text":[R strings of 80 characters],"attr":[R strings of 160 hex digits]}
// Text is code page 437 shown as Unicode; attributes are two upper-case hex
// digits per cell.
#pragma once

#include <cstdint>
#include <string>

#include "host/screen_image.h"
#include "platform/pcsim/machine.h"

namespace host {

std::string ScreenJson(const ScreenImage& screen, uint64_t tick);

// --screens=DIR: the screen as DIR/001.json, 002.json, ... each time the
// program waits for a key, and once more at its end (WriteFinal).
class ScreensWriter : public pcsim::MachineObserver {
 public:
  ScreensWriter(pcsim::Machine& machine, std::string dir);

  // False and a message when DIR cannot be made.
  bool Prepare(std::string& error);
  void OnKeyWait() override;
  void WriteFinal();
  const std::string& error() const { return error_; }

 private:
  void Write();

  pcsim::Machine& machine_;
  std::string dir_;
  int count_ = 0;
  std::string error_;
};

}  // namespace host
