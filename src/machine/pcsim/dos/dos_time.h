// File times as DOS packs them: date (bits 15-9 year - 1980, 8-5 month,
// 4-0 day) and time (bits 15-11 hours, 10-5 minutes, 4-0 seconds / 2), in
// the host's local time, as DOS keeps file times.
#pragma once

#include <cstdint>
#include <ctime>

namespace pcsim::dos {

struct PackedDateTime {
  uint16_t date;
  uint16_t time;
};

// Times before 1980 read as 1 January 1980 00:00:00, after 2107 as the
// last second DOS can pack.
PackedDateTime PackDateTime(std::time_t host_time);
std::time_t UnpackDateTime(PackedDateTime packed);

}  // namespace pcsim::dos
