#include "program/viewer/pacing.h"

#include "machine/machine.h"
#include "program/runtime/records.h"

Speed SpeedSetting = SpeedMiddle;

// INT 21h AH=2Ch, get system time: CH hours, CL minutes, DH seconds,
// DL hundredths. Summed as ((h*3600 + m*60) + s) + hundredths*0.01.
Real6 ClockSeconds() {
  ServiceRegisters regs{};
  SetHighByte(regs.ax, 0x2C);
  CallDos(regs);
  Real6 a = Real6::FromInteger(HighByte(regs.cx)) * Real6::Constant(3600.0);
  Real6 b = Real6::FromInteger(LowByte(regs.cx)) * Real6::Constant(60.0);
  Real6 c = Real6::FromInteger(HighByte(regs.dx));
  Real6 d = Real6::FromInteger(LowByte(regs.dx)) * Real6::Constant(0.01);
  return ((a + b) + c) + d;
}

// A reading below the start means the clock passed midnight (or was set
// back, which then ends the pause at once, e being close to a whole day).
void PauseSeconds(const Real6& request) {
  constexpr Real6 kZero = Real6::Constant(0.0);
  constexpr Real6 kSecondsPerDay = Real6::Constant(86400.0);
  Real6 t0 = ClockSeconds();
  Real6 elapsed{};
  do {
    Real6 t = ClockSeconds();
    elapsed = t - t0;
    if (elapsed < kZero) elapsed = (kSecondsPerDay - t0) + t;
  } while (elapsed < request);
}

// Only middle and slow pause; any other value makes no pause.
void SpeedPause() {
  if (SpeedSetting == SpeedMiddle) {
    PauseSeconds(kMiddlePauseSeconds);
  } else if (SpeedSetting == SpeedSlow) {
    PauseSeconds(kSlowPauseSeconds);
  }
}
