// The values of --start-time and --start-mode: the time of day and the
// video mode the program finds when it starts.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/common/result.h"

namespace host {

// "HH:MM:SS.cc" (hours 00-23, two digits each) as the BIOS tick count
// nearest to that time, or why it is not one.
Result<uint32_t> ParseStartTime(const std::string& text);

// A video mode of the simulated VGA, in decimal or in hexadecimal with the
// suffix h ("7", "19", "13h"), or why it is not one.
Result<uint8_t> ParseStartMode(const std::string& text);

}  // namespace host
