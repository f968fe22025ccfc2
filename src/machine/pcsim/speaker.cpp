#include "machine/pcsim/speaker.h"

#include <algorithm>

#include "machine/machine.h"
#include "machine/pcsim/clock.h"
#include "machine/pcsim/machine.h"

namespace pcsim {

namespace {

// The refresh request (bit 4 of 61h) flips every 15.085 us, 18 timer clocks.
constexpr uint64_t kRefreshClocks = 18;

}  // namespace

Speaker::Speaker(Machine& machine) : machine_(machine) {}

void Speaker::set_keeps_events(bool keeps) {
  keeps_events_ = keeps;
  machine_.UpdatePlainWrites();
}

bool Speaker::PortWrite8(uint16_t port, uint8_t value) {
  return PortWrite8(port, value, machine_.clock().clocks());
}

void Speaker::Record(uint64_t now, uint16_t port, uint8_t value) {
  events_.push_back(SpeakerEvent{now, port, value});
}

bool Speaker::WriteTimerPort(uint16_t port, uint8_t value, uint64_t now) {
  switch (port) {
    case kCounter2: WriteCounter(value); break;
    case kTimerCommand: WriteCommand(value); break;
    default: return false;
  }
  if (keeps_events_) Record(now, port, value);
  return true;
}

// 43h: bits 7-6 the channel (2 is ours; 0 and 1 drive the timer tick and
// refresh, which simulated time stands for), bits 5-4 the access (00 latch
// the count), bits 3-1 the mode (6 and 7 are 2 and 3), bit 0 BCD (ignored).
void Speaker::WriteCommand(uint8_t value) {
  if ((value >> 6) != 2) return;
  const uint8_t access = (value >> 4) & 3;
  if (access == 0) {
    if (!count_latched_) {
      count_latched_ = true;
      latched_count_ = CurrentCount();
      read_low_next_ = true;
    }
    return;
  }
  access_ = access;
  uint8_t mode = (value >> 1) & 7;
  if (mode >= 6) mode -= 4;
  timer_.mode = mode;
  low_byte_next_ = true;
  read_low_next_ = true;
  count_latched_ = false;
}

void Speaker::WriteCounter(uint8_t value) {
  bool complete = true;
  switch (access_) {
    case 1: latch_ = value; break;
    case 2: latch_ = static_cast<uint16_t>(value << 8); break;
    default:
      if (low_byte_next_) {
        latch_ = value;
        complete = false;
      } else {
        latch_ = MakeWord(value, LowByte(latch_));
      }
      low_byte_next_ = !low_byte_next_;
      break;
  }
  if (complete) {
    timer_.divisor = latch_;
    count_start_clocks_ = machine_.clock().clocks();
  }
}

// The count runs down from the divisor once per timer clock (twice as
// fast in mode 3, which counts in steps of two through each half wave).
uint16_t Speaker::CurrentCount() const {
  if (!gate()) return timer_.divisor;
  const uint64_t elapsed = machine_.clock().clocks() - count_start_clocks_;
  if (timer_.mode == 3) {
    const uint32_t half = period() / 2 == 0 ? 1 : period() / 2;
    return static_cast<uint16_t>(period() - 2 * (elapsed % half));
  }
  return static_cast<uint16_t>(period() - elapsed % period());
}

uint8_t Speaker::ReadCounter() {
  const uint16_t count = count_latched_ ? latched_count_ : CurrentCount();
  uint8_t value = 0;
  switch (access_) {
    case 1:
      value = LowByte(count);
      count_latched_ = false;
      break;
    case 2:
      value = HighByte(count);
      count_latched_ = false;
      break;
    default:
      value = read_low_next_ ? LowByte(count) : HighByte(count);
      if (!read_low_next_) count_latched_ = false;
      read_low_next_ = !read_low_next_;
      break;
  }
  return value;
}

// Mode 3: high for the first half of each period, low for the second; a
// low gate holds the output high. Other modes are shown high.
bool Speaker::timer2_output() const {
  if (!gate() || timer_.mode != 3) return true;
  const uint64_t elapsed = machine_.clock().clocks() - count_start_clocks_;
  return elapsed % period() < (period() + 1) / 2;
}

bool Speaker::PortRead8(uint16_t port, uint8_t& value) {
  if (port == kSystemControl) {
    const bool refresh = (machine_.clock().clocks() / kRefreshClocks) & 1;
    value = static_cast<uint8_t>(port61_ | (refresh ? 0x10 : 0) | (timer2_output() ? 0x20 : 0));
    return true;
  }
  if (port == kCounter2) {
    value = ReadCounter();
    return true;
  }
  return false;  // 43h cannot be read
}

void Speaker::DiscardBefore(uint64_t clocks) {
  const auto keep = std::find_if(events_.begin(), events_.end(),
                                 [clocks](const SpeakerEvent& e) { return e.clocks >= clocks; });
  events_.erase(events_.begin(), keep);
}

}  // namespace pcsim
