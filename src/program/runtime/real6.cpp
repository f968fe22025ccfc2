// The 6-byte real in integer arithmetic only. A value is unpacked into a
// sign, the exponent byte and a 40-bit mantissa with the hidden 1 in bit
// 39, computed on with guard bits, rounded to nearest (ties to even) and
// packed again. Only 32-bit multiplies, 64-bit adds and shifts: nothing
// that needs a maths coprocessor or a library helper on the 386.
#include "program/runtime/real6.h"

namespace {

constexpr int16_t kMaxExponent = 255;
constexpr uint64_t kHiddenBit = uint64_t{1} << 39;
constexpr uint64_t kMantissaMask = (uint64_t{1} << 40) - 1;
// Sums are taken with 20 guard bits below the mantissa: hidden bit at 59.
constexpr uint8_t kGuardBits = 20;
constexpr uint64_t kWideHiddenBit = kHiddenBit << kGuardBits;

struct Unpacked {
  bool negative;
  int16_t exponent;   // the exponent byte; 0 for the value 0
  uint64_t mantissa;  // hidden bit in bit 39; 0 for the value 0
};

Unpacked Unpack(const Real6& r) {
  Unpacked u{(r.bytes[5] & 0x80) != 0, r.bytes[0], 0};
  if (u.exponent == 0) return Unpacked{false, 0, 0};
  uint64_t fraction = r.bytes[5] & 0x7F;
  for (int8_t i = 4; i >= 1; --i) fraction = (fraction << 8) | r.bytes[i];
  u.mantissa = kHiddenBit | fraction;
  return u;
}

// Packs a mantissa with its hidden bit in bit 39. An exponent below 1 is
// an underflow to 0; one above 255 stays at the largest value.
Real6 Pack(bool negative, int16_t exponent, uint64_t mantissa) {
  Real6 r{};
  if (mantissa == 0 || exponent < 1) return r;
  if (exponent > kMaxExponent) {
    exponent = kMaxExponent;
    mantissa = kMantissaMask;
  }
  r.bytes[0] = static_cast<uint8_t>(exponent);
  uint64_t fraction = mantissa & (kHiddenBit - 1);
  for (uint8_t i = 1; i <= 5; ++i) {
    r.bytes[i] = static_cast<uint8_t>(fraction & 0xFF);
    fraction >>= 8;
  }
  if (negative) r.bytes[5] |= 0x80;
  return r;
}

// Rounds `value`, whose top bit is `extra_bits` above bit 39, to 40 bits.
Real6 RoundAndPack(bool negative, int16_t exponent, uint64_t value, uint8_t extra_bits) {
  const uint64_t half = uint64_t{1} << (extra_bits - 1);
  const uint64_t rest = value & ((half << 1) - 1);
  uint64_t mantissa = value >> extra_bits;
  if (rest > half || (rest == half && (mantissa & 1) != 0)) ++mantissa;
  if (mantissa > kMantissaMask) {
    mantissa >>= 1;
    ++exponent;
  }
  return Pack(negative, exponent, mantissa);
}

// Shifts right, keeping a lost 1 in bit 0 so that rounding sees it.
uint64_t ShiftRightSticky(uint64_t value, uint16_t count) {
  if (count == 0) return value;
  if (count >= 63) return value != 0 ? 1 : 0;
  const uint64_t lost = value & ((uint64_t{1} << count) - 1);
  return (value >> count) | (lost != 0 ? 1 : 0);
}

Real6 Add(Unpacked a, Unpacked b) {
  if (b.exponent == 0) return Pack(a.negative, a.exponent, a.mantissa);
  if (a.exponent == 0) return Pack(b.negative, b.exponent, b.mantissa);
  if (a.exponent < b.exponent || (a.exponent == b.exponent && a.mantissa < b.mantissa)) {
    const Unpacked t = a;
    a = b;
    b = t;
  }
  // |a| >= |b| from here on.
  uint64_t wide_a = a.mantissa << kGuardBits;
  uint64_t wide_b =
      ShiftRightSticky(b.mantissa << kGuardBits, static_cast<uint16_t>(a.exponent - b.exponent));
  int16_t exponent = a.exponent;
  uint64_t sum;
  if (a.negative == b.negative) {
    sum = wide_a + wide_b;
    if (sum >= (kWideHiddenBit << 1)) {
      sum = ShiftRightSticky(sum, 1);
      ++exponent;
    }
  } else {
    sum = wide_a - wide_b;
    if (sum == 0) return Real6{};
    while (sum < kWideHiddenBit) {
      sum <<= 1;
      --exponent;
    }
  }
  return RoundAndPack(a.negative, exponent, sum, kGuardBits);
}

uint64_t Multiply32(uint32_t a, uint32_t b) { return static_cast<uint64_t>(a) * b; }

}  // namespace

Real6 Real6::FromInteger(int32_t value) {
  if (value == 0) return Real6{};
  const bool negative = value < 0;
  const uint32_t magnitude = negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(value))
                                      : static_cast<uint32_t>(value);
  int16_t top_bit = 31;
  while ((magnitude & (uint32_t{1} << top_bit)) == 0) --top_bit;
  const uint64_t mantissa = static_cast<uint64_t>(magnitude) << (39 - top_bit);
  return Pack(negative, static_cast<int16_t>(129 + top_bit), mantissa);
}

Real6 operator+(const Real6& a, const Real6& b) { return Add(Unpack(a), Unpack(b)); }

Real6 operator-(const Real6& a, const Real6& b) {
  Unpacked negated_b = Unpack(b);
  negated_b.negative = !negated_b.negative;
  return Add(Unpack(a), negated_b);
}

Real6 operator*(const Real6& a, const Real6& b) {
  const Unpacked x = Unpack(a);
  const Unpacked y = Unpack(b);
  if (x.exponent == 0 || y.exponent == 0) return Real6{};
  // 40 x 40 bits in 20-bit halves: product = high * 2^40 + low.
  const uint32_t x_high = static_cast<uint32_t>(x.mantissa >> 20);
  const uint32_t x_low = static_cast<uint32_t>(x.mantissa & 0xFFFFF);
  const uint32_t y_high = static_cast<uint32_t>(y.mantissa >> 20);
  const uint32_t y_low = static_cast<uint32_t>(y.mantissa & 0xFFFFF);
  const uint64_t middle = Multiply32(x_high, y_low) + Multiply32(x_low, y_high);
  uint64_t low = Multiply32(x_low, y_low) + ((middle & 0xFFFFF) << 20);
  uint64_t high = Multiply32(x_high, y_high) + (middle >> 20) + (low >> 40);
  low &= kMantissaMask;
  const bool negative = x.negative != y.negative;
  // high lies in [2^38, 2^40): the product's top bit is bit 79 or bit 78.
  int16_t exponent = static_cast<int16_t>(x.exponent + y.exponent - 129);
  if (high < kHiddenBit) {
    high = (high << 1) | (low >> 39);
    low = (low << 1) & kMantissaMask;
  } else {
    ++exponent;
  }
  // Round on the 40 bits below the mantissa.
  const uint64_t half = kHiddenBit;
  uint64_t mantissa = high;
  if (low > half || (low == half && (mantissa & 1) != 0)) ++mantissa;
  if (mantissa > kMantissaMask) {
    mantissa >>= 1;
    ++exponent;
  }
  return Pack(negative, exponent, mantissa);
}

int8_t Compare(const Real6& a, const Real6& b) {
  const Unpacked x = Unpack(a);
  const Unpacked y = Unpack(b);
  const bool x_zero = x.exponent == 0;
  const bool y_zero = y.exponent == 0;
  if (x_zero && y_zero) return 0;
  const bool x_negative = !x_zero && x.negative;
  const bool y_negative = !y_zero && y.negative;
  if (x_negative != y_negative) return x_negative ? -1 : 1;
  // Same sign: compare magnitudes, a zero being the smallest.
  int8_t magnitude = 0;
  if (x_zero) {
    magnitude = -1;
  } else if (y_zero) {
    magnitude = 1;
  } else if (x.exponent != y.exponent) {
    magnitude = x.exponent < y.exponent ? -1 : 1;
  } else if (x.mantissa != y.mantissa) {
    magnitude = x.mantissa < y.mantissa ? -1 : 1;
  }
  return x_negative ? static_cast<int8_t>(-magnitude) : magnitude;
}
