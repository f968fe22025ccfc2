// --png=FILE: one screen of the run as a PNG picture, drawn by the frame
// renderer at the mode's own size (720x480 for 30 rows, 720x400 for 25):
// the last screen, or with --png-at=TICK the screen when simulated time
// reaches that timer tick, the blinks as they stand at that instant.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "frontend/common/render/screen_state.h"
#include "frontend/common/result.h"
#include "frontend/linux/recordings/output_file.h"
#include "machine/pcsim/machine.h"

namespace host {

// A picture of tickwave's: a PNG whose text chunk names it as the software.
extern const OutputKind kPictureRecording;

class PictureWriter : public pcsim::MachineObserver {
 public:
  // `tick`: the timer tick to take the screen at; nothing for the last.
  // `scale`: every pixel repeated that many times across and down.
  PictureWriter(pcsim::Machine& machine, std::optional<uint64_t> tick, int scale = 1);
  ~PictureWriter() override;
  PictureWriter(const PictureWriter&) = delete;
  PictureWriter& operator=(const PictureWriter&) = delete;

  // Writes the picture into `file`, the output guard's stream for `path`,
  // which the writer owns from here on.
  void Open(std::FILE* file, const std::string& path);
  // Writes the picture (the screen now, unless taken at the tick) and
  // closes; or why not: the run ended before the tick, or the write
  // failed.
  Status Close();

  void OnInterrupt(uint8_t number, const ServiceRegisters& in, const ServiceRegisters& out,
                   uint64_t clocks) override;
  void OnPortWrite(uint16_t port, uint16_t value, uint8_t width, uint64_t clocks) override;
  void OnKeyWait() override;
  void OnIdle() override;

 private:
  void TakeIfDue();

  pcsim::Machine& machine_;
  std::optional<uint64_t> tick_;
  int scale_;
  std::optional<render::ScreenState> taken_;
  std::string path_;
  std::FILE* file_ = nullptr;
};

}  // namespace host
