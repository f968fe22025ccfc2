/*
 * Converts between host time_t values and packed DOS fields through the C library's local-time
 * calls, so both directions follow the host's time zone.
 */
#include "machine/pcsim/dos/dos_time.h"

namespace pcsim::dos {

PackedDateTime PackDateTime(std::time_t host_time) {
  std::tm local{};
  localtime_r(&host_time, &local);
  const int year = local.tm_year + 1900;
  if (year < 1980) return {static_cast<uint16_t>((1 << 5) | 1), 0};
  // 0xBF7D is 23:59:58: 23 << 11, 59 << 5 and 29 units of two seconds.
  if (year > 2107) return {static_cast<uint16_t>((127 << 9) | (12 << 5) | 31), 0xBF7D};
  const auto date =
      static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  const auto time =
      static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  return {date, time};
}

std::time_t UnpackDateTime(PackedDateTime packed) {
  std::tm local{};
  local.tm_year = ((packed.date >> 9) & 0x7F) + 80;
  local.tm_mon = ((packed.date >> 5) & 0x0F) - 1;
  local.tm_mday = packed.date & 0x1F;
  local.tm_hour = (packed.time >> 11) & 0x1F;
  local.tm_min = (packed.time >> 5) & 0x3F;
  local.tm_sec = (packed.time & 0x1F) * 2;
  // -1 lets mktime work out whether daylight saving applied on that date.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

}  // namespace pcsim::dos
