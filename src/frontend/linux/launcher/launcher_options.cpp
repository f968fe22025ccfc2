#include "frontend/linux/launcher/launcher_options.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>

#include "frontend/linux/launcher/host_option_table.h"
#include "frontend/linux/launcher/speed_word.h"

namespace host {
namespace {

// An argument before FILE: anything that begins with `-` but `-` itself
// (a file name, as GNU tools take it) and `--`, which ends the options.
// One that is not a host option is refused below, so that `tickwave -v`
// types no file named -v; such a file goes after `--`.
bool IsOptionArgument(const std::string& argument) {
  return argument.size() > 1 && argument[0] == '-';
}

// The shape CLI11 would read too kindly: `--keys` without `=` (CLI11: an
// empty value) and `--headless=X` (CLI11: a flag set to X).
bool CheckShape(const std::string& argument, std::string& error) {
  if (argument.compare(0, 2, "--") != 0) return true;
  const size_t equals = argument.find('=');
  const HostOption* option = FindLong(argument.substr(0, equals));
  if (option == nullptr) return true;  // unknown: CLI11 leaves it over
  if (option->value_name != nullptr && equals == std::string::npos) {
    error = LongName(*option) + " wants a value: " + LongName(*option) + "=" + option->value_name;
    return false;
  }
  if (option->value_name == nullptr && equals != std::string::npos) {
    error = LongName(*option) + " takes no value (got '" + ShownArgument(argument) + "')";
    return false;
  }
  return true;
}

// The options part of the command line through CLI11; `options` gets
// each value in the order given.
bool ParseHostOptions(const std::vector<std::string>& arguments, const OptionContext& context,
                      LauncherOptions& options, std::string& error) {
  CLI::App app;
  app.set_help_flag();  // --help is a row of the table, its text LauncherUsage
  app.allow_extras();   // unknown options are left over, reported below
  std::vector<std::pair<const CLI::Option*, const HostOption*>> rows;
  for (const HostOption& row : HostOptions()) {
    std::string names = LongName(row);
    if (row.short_name != nullptr) names = std::string(row.short_name) + "," + names;
    CLI::Option* option = nullptr;
    if (row.value_name == nullptr) {
      option = app.add_flag(names)->disable_flag_override();
    } else {
      // expected(0, 1): `--tail=` is an empty value, not a missing one.
      option = app.add_option(names)->expected(0, 1)->allow_extra_args(false)->multi_option_policy(
          CLI::MultiOptionPolicy::TakeAll);
    }
    rows.emplace_back(option, &row);
  }

  for (const std::string& argument : arguments) {
    if (!CheckShape(argument, error)) return false;
  }
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());  // CLI11's order
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    error = ShownArgument(e.what(), std::string::npos);
    return false;
  }
  const std::vector<std::string> extras = app.remaining();
  if (!extras.empty()) {
    error = "unknown option " + ShownArgument(extras.front()) +
            " (tickwave --help lists the options; use -- before a file whose name begins with -)";
    return false;
  }

  // Each occurrence holds one result (a flag's is "true"): the k-th time
  // an option comes in the parse order, its k-th result.
  std::vector<size_t> taken(rows.size(), 0);
  for (const CLI::Option* parsed : app.parse_order()) {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].first != parsed) continue;
      const HostOption& row = *rows[i].second;
      const CLI::results_t& results = parsed->results();
      const size_t k = taken[i]++;
      const std::string value =
          row.value_name != nullptr && k < results.size() ? results[k] : std::string();
      if (!row.action(value, context, options, error)) return false;
    }
  }
  return true;
}

}  // namespace

std::string ShownArgument(const std::string& text, size_t max_characters) {
  std::string shown;
  size_t characters = 0;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::string piece;
    size_t length = 1;  // bytes of `text` the piece stands for
    if (c >= 0x20 && c < 0x7F) {
      piece = std::string(1, static_cast<char>(c));
    } else if (c >= 0xC2 && c <= 0xF4) {
      // A whole UTF-8 character passes, but not one of the C1 controls
      // (U+0080 to U+009F), which some terminals obey.
      length = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      bool valid = i + length <= text.size();
      for (size_t k = 1; valid && k < length; ++k) {
        valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
      }
      if (valid && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) valid = false;
      if (valid && c == 0xE0 && static_cast<unsigned char>(text[i + 1]) < 0xA0) valid = false;
      if (valid && c == 0xF0 && static_cast<unsigned char>(text[i + 1]) < 0x90) valid = false;
      if (valid && c == 0xF4 && static_cast<unsigned char>(text[i + 1]) > 0x8F) valid = false;
      if (valid) {
        piece = text.substr(i, length);
      } else {
        length = 1;
      }
    }
    if (piece.empty()) {
      static const char kNamed[] = "abtnvfr";  // \a (7) to \r (13)
      char escape[8];
      if (c >= 7 && c <= 13) {
        std::snprintf(escape, sizeof escape, "\\%c", kNamed[c - 7]);
      } else {
        std::snprintf(escape, sizeof escape, "\\x%02x", c);
      }
      piece = escape;
    }
    const size_t piece_characters = length == 1 ? piece.size() : 1;
    if (max_characters != std::string::npos && characters + piece_characters > max_characters) {
      return shown + "...";
    }
    shown += piece;
    characters += piece_characters;
    i += length;
  }
  return shown;
}

ParseResult ParseLauncherArguments(const std::vector<std::string>& arguments,
                                   const std::string& cwd) {
  // FILE and everything after it are the program's, untouched: only the
  // arguments before it go to CLI11 (which would read `-S` after FILE as
  // an option of its own).
  size_t file = 0;
  while (file < arguments.size() && arguments[file] != "--" && IsOptionArgument(arguments[file])) {
    ++file;
  }
  const std::vector<std::string> host_arguments(
      arguments.begin(), arguments.begin() + static_cast<std::ptrdiff_t>(file));
  if (file < arguments.size() && arguments[file] == "--") ++file;

  LauncherOptions options;
  std::string error;
  if (!ParseHostOptions(host_arguments, OptionContext{cwd}, options, error)) {
    return {std::nullopt, error};
  }
  options.program_arguments.assign(arguments.begin() + static_cast<std::ptrdiff_t>(file),
                                   arguments.end());
  if (options.raw && !options.encoding.empty()) {
    return {std::nullopt, "--raw hands FILE over as it is, --encoding converts it: give one"};
  }
  if (options.tail_override && !options.program_arguments.empty()) {
    return {std::nullopt, "--tail replaces FILE [SPEED]: give one or the other"};
  }
  if (std::string several = SeveralFilesRefusal(options.program_arguments); !several.empty()) {
    return {std::nullopt, several};
  }
  return {options, ""};
}

std::string DosArgument(const std::string& host_argument, bool is_path, char root_drive) {
  std::string dos;
  if (is_path && root_drive != 0 && !host_argument.empty() && host_argument[0] == '/') {
    dos += root_drive;
    dos += ':';
  }
  for (char c : host_argument) dos += c == '/' ? '\\' : c;
  if (dos.find(' ') != std::string::npos) dos = "\"" + dos + "\"";
  return dos;
}

std::string DosCurrentDirectory(const std::string& host_cwd) {
  std::string dir;
  for (const auto& component : std::filesystem::path(host_cwd).lexically_normal()) {
    const std::string name = component.string();
    if (name.empty() || name == "/") continue;
    if (!dir.empty()) dir += '\\';
    dir += name;
  }
  return dir;
}

}  // namespace host
