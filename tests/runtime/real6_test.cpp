// The 6-byte real against double over the values the pacing produces: the
// clock's parts (hundredths, minutes, hours), their sums over times of
// day, elapsed times across midnight, and the comparisons with the pause
// lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "program/runtime/real6.h"

namespace {

double ToDouble(const Real6& r) {
  if (r.bytes[0] == 0) return 0.0;
  uint64_t fraction = r.bytes[5] & 0x7F;
  for (int i = 4; i >= 1; --i) fraction = (fraction << 8) | r.bytes[i];
  const double magnitude =
      std::ldexp(1.0 + static_cast<double>(fraction) / 549755813888.0, r.bytes[0] - 129);
  return (r.bytes[5] & 0x80) != 0 ? -magnitude : magnitude;
}

// Within one unit in the last place of the 40-bit mantissa.
void ExpectClose(double expected, const Real6& actual) {
  const double tolerance = std::fabs(expected) * std::ldexp(1.0, -39) + 1e-300;
  EXPECT_NEAR(expected, ToDouble(actual), tolerance);
}

// The test's own encoding of a double, exact for the values used here
// (each is the nearest 6-byte real, as the compiler's constants are).
Real6 FromDouble(double value) {
  Real6 r{};
  if (value == 0.0) return r;
  int exponent = 0;
  const double mantissa = std::frexp(std::fabs(value), &exponent);  // [0.5, 1)
  uint64_t fraction = static_cast<uint64_t>(std::llround((mantissa * 2.0 - 1.0) * 549755813888.0));
  if (fraction >> 39) {
    fraction = 0;
    ++exponent;
  }
  r.bytes[0] = static_cast<uint8_t>(exponent - 1 + 129);
  for (int i = 0; i < 5; ++i) r.bytes[1 + i] = static_cast<uint8_t>(fraction >> (8 * i));
  if (value < 0) r.bytes[5] |= 0x80;
  return r;
}

struct TimeOfDay {
  int32_t hours, minutes, seconds, hundredths;
};

// As the pacing sums the DOS clock: ((h*3600 + m*60) + s) + d*0.01.
Real6 ClockReal(const TimeOfDay& t) {
  const Real6 a = Real6::FromInteger(t.hours) * Real6::Constant(3600.0);
  const Real6 b = Real6::FromInteger(t.minutes) * Real6::Constant(60.0);
  const Real6 c = Real6::FromInteger(t.seconds);
  const Real6 d = Real6::FromInteger(t.hundredths) * Real6::Constant(0.01);
  return ((a + b) + c) + d;
}

double ClockDouble(const TimeOfDay& t) {
  return ((t.hours * 3600.0 + t.minutes * 60.0) + t.seconds) + t.hundredths * 0.01;
}

// Times of day every 997 hundredths (a prime step, so that every
// hundredth and many minutes and hours occur), plus the last before
// midnight.
std::vector<TimeOfDay> TimesOfDay() {
  std::vector<TimeOfDay> times;
  for (int64_t h = 0; h < 8640000; h += 997) {
    times.push_back({static_cast<int32_t>(h / 360000), static_cast<int32_t>(h / 6000 % 60),
                     static_cast<int32_t>(h / 100 % 60), static_cast<int32_t>(h % 100)});
  }
  times.push_back({23, 59, 59, 99});
  return times;
}

TEST(Real6, ZeroIsTheExponentByteZero) {
  const Real6 zero = Real6::FromInteger(0);
  for (uint8_t b : zero.bytes) EXPECT_EQ(0, b);
  EXPECT_EQ(0, Compare(zero, Real6::Constant(0.0)));
  EXPECT_EQ(0, Compare(Real6::Constant(5.0) - Real6::Constant(5.0), zero));
}

TEST(Real6, LayoutOfOneAndMinusOneAndAHalf) {
  const Real6 one = Real6::FromInteger(1);
  EXPECT_EQ(129, one.bytes[0]);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(0, one.bytes[i]);
  const Real6 minus_one_and_half = Real6::Constant(-1.5);
  EXPECT_EQ(129, minus_one_and_half.bytes[0]);
  EXPECT_EQ(0x80 | 0x40, minus_one_and_half.bytes[5]);
}

TEST(Real6, IntegersConvertExactly) {
  for (int32_t v :
       {1, -1, 2, 3, 59, 60, 99, 3600, 86400, -86400, 123456789, INT32_MAX, INT32_MIN}) {
    EXPECT_EQ(static_cast<double>(v), ToDouble(Real6::FromInteger(v))) << v;
  }
}

TEST(Real6, ClockPartsMatchDouble) {
  for (int32_t d = 0; d <= 99; ++d) {
    ExpectClose(d * 0.01, Real6::FromInteger(d) * Real6::Constant(0.01));
  }
  for (int32_t h = 0; h <= 23; ++h) {
    EXPECT_EQ(h * 3600.0, ToDouble(Real6::FromInteger(h) * Real6::Constant(3600.0)));
  }
  for (int32_t m = 0; m <= 59; ++m) {
    EXPECT_EQ(m * 60.0, ToDouble(Real6::FromInteger(m) * Real6::Constant(60.0)));
  }
}

TEST(Real6, SumsOverTimesOfDayMatchDouble) {
  for (const TimeOfDay& t : TimesOfDay()) {
    const double expected = ClockDouble(t);
    const Real6 actual = ClockReal(t);
    ASSERT_NEAR(expected, ToDouble(actual), 1e-6)
        << t.hours << ":" << t.minutes << ":" << t.seconds;
    ASSERT_TRUE(actual < Real6::Constant(86400.0));
  }
}

TEST(Real6, ElapsedTimesAndPauseComparisonsMatchDouble) {
  const double pauses[] = {0.003, 0.03, 0.1, 1.0};
  const Real6 pause_reals[] = {Real6::Constant(0.003), Real6::Constant(0.03), Real6::Constant(0.1),
                               Real6::Constant(1.0)};
  const std::vector<TimeOfDay> times = TimesOfDay();
  for (size_t i = 0; i + 1 < times.size(); ++i) {
    // Readings a few ticks apart, as a pause sees them.
    for (int32_t step : {0, 5, 6, 11, 27, 110}) {
      const TimeOfDay& t0 = times[i];
      int64_t later = ((t0.hours * 60 + t0.minutes) * 60 + t0.seconds) * 100 + t0.hundredths + step;
      later %= 8640000;
      const TimeOfDay t{static_cast<int32_t>(later / 360000),
                        static_cast<int32_t>(later / 6000 % 60),
                        static_cast<int32_t>(later / 100 % 60), static_cast<int32_t>(later % 100)};
      Real6 elapsed = ClockReal(t) - ClockReal(t0);
      double elapsed_double = ClockDouble(t) - ClockDouble(t0);
      if (elapsed < Real6::Constant(0.0)) {
        elapsed = (Real6::Constant(86400.0) - ClockReal(t0)) + ClockReal(t);
        elapsed_double = (86400.0 - ClockDouble(t0)) + ClockDouble(t);
      }
      ASSERT_NEAR(step * 0.01, ToDouble(elapsed), 1e-6);
      ASSERT_NEAR(elapsed_double, ToDouble(elapsed), 1e-6);
      for (int p = 0; p < 4; ++p) {
        // Ties (an elapsed time equal to the pause) may round either way.
        if (std::fabs(elapsed_double - pauses[p]) < 1e-6) continue;
        ASSERT_EQ(elapsed_double < pauses[p], elapsed < pause_reals[p]) << step << " " << pauses[p];
      }
    }
  }
}

TEST(Real6, MidnightRollOverGivesTheShortElapsedTime) {
  const TimeOfDay before{23, 59, 59, 95};
  const TimeOfDay after{0, 0, 0, 5};
  const Real6 raw = ClockReal(after) - ClockReal(before);
  EXPECT_TRUE(raw < Real6::Constant(0.0));
  const Real6 elapsed = (Real6::Constant(86400.0) - ClockReal(before)) + ClockReal(after);
  EXPECT_NEAR(0.1, ToDouble(elapsed), 1e-6);
}

TEST(Real6, CompareOrdersSignsAndMagnitudes) {
  const double values[] = {-86400.0, -1.0, -0.003, 0.0, 0.003, 0.01, 0.03, 0.1, 1.0, 60.0, 86400.0};
  for (double a : values) {
    for (double b : values) {
      const int expected = a < b ? -1 : a > b ? 1 : 0;
      EXPECT_EQ(expected, Compare(FromDouble(a), FromDouble(b))) << a << " " << b;
    }
  }
  Real6 negative_zero{};
  negative_zero.bytes[5] = 0x80;
  EXPECT_EQ(0, Compare(negative_zero, Real6{}));
}

TEST(Real6, SignedArithmetic) {
  ExpectClose(-2.5, Real6::Constant(0.5) - Real6::Constant(3.0));
  ExpectClose(-6.0, Real6::Constant(-2.0) * Real6::Constant(3.0));
  ExpectClose(6.0, Real6::Constant(-2.0) * Real6::Constant(-3.0));
  ExpectClose(0.0, Real6::Constant(-2.0) * Real6::FromInteger(0));
  // Against the exact result of the operands as stored.
  constexpr Real6 kNearlyOne = Real6::Constant(0.999);
  constexpr Real6 kMiddlePause = Real6::Constant(0.003);
  ExpectClose(1.0 - ToDouble(kNearlyOne), Real6::Constant(1.0) - kNearlyOne);
  ExpectClose(86400.0 + ToDouble(kMiddlePause), Real6::Constant(86400.0) + kMiddlePause);
  ExpectClose(ToDouble(kMiddlePause) * ToDouble(kNearlyOne), kMiddlePause * kNearlyOne);
}

}  // namespace
