// The values of --start-time and --start-mode: the time of day and the
// video mode the program finds when it starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

// "HH:MM:SS.cc" (hours 00-23, two digits each) as the BIOS tick count
// nearest to that time; nullopt and a message otherwise.
std::optional<uint32_t> ParseStartTime(const std::string& text, std::string& error);

// A video mode of the simulated VGA, in decimal or in hexadecimal with the
// suffix h ("7", "19", "13h"); nullopt and a message otherwise.
std::optional<uint8_t> ParseStartMode(const std::string& text, std::string& error);

}  // namespace host
