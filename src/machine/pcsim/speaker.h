// The PC speaker: timer channel 2 (command 43h, counter 42h) and the
// system control port 61h (bits 0-3 read back as written: 0 the timer 2
// gate, 1 the speaker data; bit 4 toggles with the memory refresh, every
// 15 us; bit 5 is the timer 2 output). Every write to 42h, 43h or 61h is an
// event stamped with simulated time, which the audio renderer turns into
// sound.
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
  bool gate = false;     // port 61h bit 0
  bool data = false;     // port 61h bit 1
  uint16_t divisor = 0;  // channel 2 count (0 means 65536)
  uint8_t mode = 3;
};

class Speaker {
 public:
  static constexpr uint16_t kCounter2 = 0x42;
  static constexpr uint16_t kTimerCommand = 0x43;
  static constexpr uint16_t kSystemControl = 0x61;
  static constexpr uint8_t kGateBit = 0x01;  // of port 61h: timer 2's gate

  explicit Speaker(Machine& machine);

  // A write at simulated time `now` (the machine's clock, handed in: the
  // click burst writes 61h 400 times, so the write of 61h is inline).
  bool PortWrite8(uint16_t port, uint8_t value, uint64_t now) {
    if (port != kSystemControl) return WriteTimerPort(port, value, now);
    WriteControl(value, [now] { return now; });
    return true;
  }
  // A write of 61h, asking `now()` for the time only when it is needed (a
  // rising gate, or an event kept): the click burst's flips of the data
  // bit need none.
  template <typename Now>
  void WriteControl(uint8_t value, Now&& now) {
    WriteControlUnkept(value, now);
    if (keeps_events_) Record(now(), kSystemControl, value);
  }
  // The same when no events are kept (keeps_events() false).
  template <typename Now>
  void WriteControlUnkept(uint8_t value, Now&& now) {
    const bool gate_rises = (value & ~port61_ & kGateBit) != 0;  // a rising gate restarts mode 3
    port61_ = value & 0x0F;
    if (gate_rises) count_start_clocks_ = now();
  }
  // The same for a value with the gate off, which restarts nothing.
  void WriteControlGateOff(uint8_t value) { port61_ = value & 0x0F; }
  bool PortWrite8(uint16_t port, uint8_t value);  // at the machine's time now
  bool PortRead8(uint16_t port, uint8_t& value);

  const std::vector<SpeakerEvent>& events() const { return events_; }
  // Whether the writes are kept as events (they are unless a host that
  // renders no sound says so: a headless run without a recording).
  void set_keeps_events(bool keeps);
  bool keeps_events() const { return keeps_events_; }
  // Drops events older than `clocks` (the audio renderer has taken them).
  void DiscardBefore(uint64_t clocks);
  // The gate and data bits live in port61_ alone (one store a write).
  SpeakerState state() const { return {gate(), data(), timer_.divisor, timer_.mode}; }
  bool gate() const { return (port61_ & 0x01) != 0; }
  bool data() const { return (port61_ & 0x02) != 0; }
  uint8_t port61() const { return port61_; }
  // Channel 2's output at the current simulated time.
  bool timer2_output() const;

 private:
  // Keeps a write as an event; out of line, so that the inline write
  // stays small.
  void Record(uint64_t now, uint16_t port, uint8_t value);
  // A write of 42h or 43h (false for any other port).
  bool WriteTimerPort(uint16_t port, uint8_t value, uint64_t now);
  void WriteCommand(uint8_t value);
  void WriteCounter(uint8_t value);
  uint8_t ReadCounter();
  uint16_t CurrentCount() const;
  uint32_t period() const { return timer_.divisor == 0 ? 0x10000u : timer_.divisor; }

  Machine& machine_;
  std::vector<SpeakerEvent> events_;
  bool keeps_events_ = true;
  SpeakerState timer_;  // channel 2's divisor and mode (gate and data unused)
  uint8_t port61_ = 0;
  // Channel 2's access mode (1 low byte, 2 high byte, 3 low then high).
  uint8_t access_ = 3;
  bool low_byte_next_ = true;
  uint16_t latch_ = 0;
  // A latched count waiting to be read (counter latch command).
  bool count_latched_ = false;
  uint16_t latched_count_ = 0;
  bool read_low_next_ = true;
  // When the count last started (loaded, or the gate rose).
  uint64_t count_start_clocks_ = 0;
};

}  // namespace pcsim
