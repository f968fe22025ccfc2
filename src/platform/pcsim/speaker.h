// The PC speaker: timer channel 2 (command 43h, counter 42h, mode 3) and
// the system control port 61h (bits 0 and 1 writable, bit 4 toggling with
// simulated time, bit 5 the timer 2 output). Every write is an event
// stamped with simulated time, which the audio renderer turns into sound.
#pragma once

#include <cstdint>
#include <vector>

namespace pcsim {

class Machine;

struct SpeakerEvent {
  uint64_t clocks;  // simulated time
  uint16_t port;    // 42h, 43h or 61h
  uint8_t value;
};

// The speaker's state between events.
struct SpeakerState {
  bool gate = false;   // port 61h bit 0
  bool data = false;   // port 61h bit 1
  uint16_t divisor = 0;// channel 2 count (0 means 65536)
  uint8_t mode = 3;
};

class Speaker {
 public:
  explicit Speaker(Machine& machine);

  bool PortWrite8(uint16_t port, uint8_t value);
  bool PortRead8(uint16_t port, uint8_t& value);

  const std::vector<SpeakerEvent>& events() const { return events_; }
  // Drops events older than `clocks` (the audio renderer has taken them).
  void DiscardBefore(uint64_t clocks);
  const SpeakerState& state() const { return state_; }
  uint8_t port61() const { return port61_; }

 private:
  Machine& machine_;
  std::vector<SpeakerEvent> events_;
  SpeakerState state_;
  uint8_t port61_ = 0;
  bool low_byte_next_ = true;
  uint16_t latch_ = 0;
};

}  // namespace pcsim
