// The 6-byte real: exponent byte (bias 129, 0 for the value 0), 39-bit
// fraction least significant byte first, sign in the top bit of the last
// byte. Value: +/-2^(e-129) * (1 + f/2^39). Integer arithmetic only, so no
// maths coprocessor is needed.
#pragma once

#include <cstdint>

struct Real6 {
  uint8_t bytes[6];

  static Real6 FromInteger(int32_t value);
  // A constant, converted by the compiler (never at run time).
  static consteval Real6 Constant(double value);
};

Real6 operator+(const Real6& a, const Real6& b);
Real6 operator-(const Real6& a, const Real6& b);
Real6 operator*(const Real6& a, const Real6& b);
// -1, 0 or +1.
int8_t Compare(const Real6& a, const Real6& b);
inline bool operator<(const Real6& a, const Real6& b) { return Compare(a, b) < 0; }

consteval Real6 Real6::Constant(double value) {
  Real6 r{};
  if (value == 0.0) return r;
  bool negative = value < 0;
  if (negative) value = -value;
  int exponent = 0;
  while (value >= 2.0) {
    value /= 2.0;
    ++exponent;
  }
  while (value < 1.0) {
    value *= 2.0;
    --exponent;
  }
  // value in [1, 2): fraction = round((value - 1) * 2^39)
  double scaled = (value - 1.0) * 549755813888.0;
  uint64_t fraction = static_cast<uint64_t>(scaled + 0.5);
  if (fraction >> 39) {
    fraction = 0;
    ++exponent;
  }
  r.bytes[0] = static_cast<uint8_t>(exponent + 129);
  for (int i = 0; i < 5; ++i) r.bytes[1 + i] = static_cast<uint8_t>(fraction >> (8 * i));
  r.bytes[5] = static_cast<uint8_t>((r.bytes[5] & 0x7F) | (negative ? 0x80 : 0));
  return r;
}
