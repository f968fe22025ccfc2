#include "program/viewer/speaker.h"

#include "machine/machine.h"
#include "program/viewer/pacing.h"

namespace {

// Port 61h, the system control port: bit 0 gates timer channel 2 onto the
// speaker, bit 1 is the speaker's data line. The other bits are written
// back as read.
constexpr uint16_t kSystemControlPort = 0x61;
constexpr uint8_t kTimerGateBit = 0x01;
constexpr uint8_t kSpeakerDataBit = 0x02;

// Port 43h, the timer's mode/command register; B6h selects channel 2, low
// byte then high byte, mode 3 (square wave), binary count. Port 42h takes
// channel 2's divisor.
constexpr uint16_t kTimerCommandPort = 0x43;
constexpr uint16_t kTimerChannel2Port = 0x42;
constexpr uint8_t kChannel2SquareWave = 0xB6;

constexpr int32_t kTimerInputHz = 1193180;
// 1193180 / 19 = 62798; 18 Hz would need 66287, more than 16 bits hold.
constexpr int32_t kLowestToneHz = 19;

constexpr int32_t kBeepRequestHz = 1;  // raised to 19 Hz by ToneOn

}  // namespace

void ToneOn(int32_t freq_hz) {
  if (freq_hz < kLowestToneHz) freq_hz = kLowestToneHz;
  uint16_t divisor = static_cast<uint16_t>(kTimerInputHz / freq_hz);
  machine::OutPort8(kTimerCommandPort, kChannel2SquareWave);
  machine::OutPort8(kTimerChannel2Port, LowByte(divisor));
  machine::OutPort8(kTimerChannel2Port, HighByte(divisor));
  uint8_t control = machine::InPort8(kSystemControlPort);
  machine::OutPort8(kSystemControlPort,
                    static_cast<uint8_t>(control | kTimerGateBit | kSpeakerDataBit));
}

void ToneOff() {
  uint8_t control = machine::InPort8(kSystemControlPort);
  machine::OutPort8(kSystemControlPort,
                    static_cast<uint8_t>(control & ~(kTimerGateBit | kSpeakerDataBit)));
}

// The empty counting loop after each flip is the burst's only timing
// element; the machine runs it (machine.h), so that on a real PC every
// iteration runs and on the simulated PC its time passes unspun.
void ClickBurst(int16_t delay_loop_count, int16_t flip_pairs) {
  uint8_t control = machine::InPort8(kSystemControlPort);
  const int32_t flips = 2 * static_cast<int32_t>(flip_pairs);
  for (int32_t flip = 0; flip < flips; ++flip) {
    control ^= kSpeakerDataBit;
    machine::OutPort8(kSystemControlPort, control);
    machine::SpendDelayLoop(delay_loop_count);
  }
}

void LineFeedBeep() {
  ToneOn(kBeepRequestHz);
  PauseSeconds(kBeepSeconds);
  ToneOff();
}
