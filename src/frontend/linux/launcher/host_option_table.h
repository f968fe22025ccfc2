// The table of the launcher's host options, one row an option: what the
// parser (launcher_options.cpp) and --help (launcher_usage.cpp) read.
//
// To add an option: a field in LauncherOptions and one row in
// host_option_table.cpp. Parsing, --help and the errors for an unknown
// option, a missing value or a flag given a value follow from the row.
#pragma once

#include <span>
#include <string>

#include "frontend/linux/launcher/launcher_options.h"

namespace host {

// What an option's action sees besides its value.
struct OptionContext {
  const std::string& cwd;  // the host working directory
};

using OptionAction = bool (*)(const std::string& value, const OptionContext& context,
                              LauncherOptions& options, std::string& error);

// One host option.
struct HostOption {
  const char* name;        // "keys" for --keys
  const char* short_name;  // "-h", or nullptr
  const char* value_name;  // "LIST" in --keys=LIST; nullptr: a flag, which takes no value
  const char* help;        // its --help text; a '\n' starts an indented line
  OptionAction action;     // applies the value (a flag's is ""); false and `error`
                           // (one line, naming the option) when it is malformed
};

// Every host option, in the order --help lists them.
std::span<const HostOption> HostOptions();

// "--keys" for the row of keys.
std::string LongName(const HostOption& option);

// The row of a long option ("--keys"), or nullptr.
const HostOption* FindLong(const std::string& name);

}  // namespace host
