#include "frontend/linux/launcher/launcher_options.h"

#include "frontend/linux/film/film_writer.h"
#include "frontend/linux/launcher/file_argument.h"
#include "frontend/linux/launcher/start_options.h"
#include "machine/pcsim/dos/cp437_decoder.h"
#include "machine/pcsim/video.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

namespace host {
namespace {

std::string AbsoluteHostPath(const std::string& dir, const std::string& cwd) {
  std::filesystem::path path(dir);
  if (path.is_relative()) path = std::filesystem::path(cwd) / path;
  return path.lexically_normal().string();
}

// iconv reads an encoding name up to its first '/' (what follows names
// ways of converting, as in "latin1//TRANSLIT") and drops the characters
// that are no part of a name; a name left with no letter or digit is
// taken as the locale's encoding, which would read FILE as ASCII here.
bool NamesAnEncoding(const std::string& name) {
  const std::string_view before_slash = std::string_view(name).substr(0, name.find('/'));
  return std::any_of(before_slash.begin(), before_slash.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// What an option's action sees besides its value.
// A decimal number of digits only, at most `max`; nothing otherwise
// (a sign, a space, an empty value, too many digits).
std::optional<uint64_t> ParseDecimal(const std::string& v, uint64_t max) {
  uint64_t value = 0;
  if (v.empty()) return std::nullopt;
  for (char c : v) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > max) return std::nullopt;
  }
  return value;
}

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

// --drive=X:DIR, or X:DIR:rw for a drive whose changes reach the host (a
// drive is protected otherwise: the program changes nothing on it).
bool ApplyDrive(const std::string& given, const OptionContext& context, LauncherOptions& options,
                std::string& error) {
  constexpr std::string_view kWritable = ":rw";
  std::string value = given;
  const bool writable =
      value.size() >= kWritable.size() + 2 &&
      value.compare(value.size() - kWritable.size(), kWritable.size(), kWritable) == 0;
  if (writable) value.resize(value.size() - kWritable.size());
  if (value.size() < 3 || value[1] != ':' || !std::isalpha(static_cast<unsigned char>(value[0]))) {
    error = "--drive wants X:DIR or X:DIR:rw, a drive letter and a host directory (got '" +
            ShownArgument(given) + "')";
    return false;
  }
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
  for (const pcsim::DriveMapping& drive : options.drives) {
    if (drive.letter == letter) {
      error = std::string("drive ") + letter + ": is given twice";
      return false;
    }
  }
  std::string dir = AbsoluteHostPath(value.substr(2), context.cwd);
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    error = "--drive=" + ShownArgument(given) + ": " + ShownArgument(dir) + " is not a directory";
    return false;
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  options.drives.push_back({letter, dir, "", writable});
  return true;
}

// --unsupported=7139,716C: long-name services by their AX, in hex.
bool ApplyUnsupported(const std::string& value, const OptionContext&, LauncherOptions& options,
                      std::string& error) {
  std::set<uint16_t> services;
  size_t start = 0;
  while (start <= value.size() && !value.empty()) {
    const size_t comma = std::min(value.find(',', start), value.size());
    const std::string item = value.substr(start, comma - start);
    const bool hex = item.size() == 4 && std::all_of(item.begin(), item.end(), [](char c) {
                       return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                     });
    if (!hex || item.compare(0, 2, "71") != 0) {
      error = "--unsupported lists long-name services as 71xx in hex, comma-separated (got '" +
              ShownArgument(item) + "')";
      return false;
    }
    services.insert(static_cast<uint16_t>(std::stoul(item, nullptr, 16)));
    start = comma + 1;
  }
  options.unsupported_services = std::move(services);
  return true;
}

// The host options, in the order --help lists them. Each is applied in the
// order given on the command line; one given twice is applied twice (the
// last value stands, unless its action collects them like --drive's).
//
// To add an option: a field in LauncherOptions, and one row here: its
// name, the name of its value in --help (nullptr for a flag), its --help
// text and an action that checks the value and sets the field (echo the
// value through ShownArgument). Parsing, --help and the errors for an
// unknown option, a missing value or a flag given a value follow from
// the row; the launcher then reads the field.
const HostOption kHostOptions[] = {
    {"help", "-h", nullptr, "this text",
     [](const std::string&, const OptionContext&, LauncherOptions& o, std::string&) {
       o.show_usage = true;
       return true;
     }},
    {"version", nullptr, nullptr, "the version (tickwave " TICKWAVE_VERSION ")",
     [](const std::string&, const OptionContext&, LauncherOptions& o, std::string&) {
       o.show_version = true;
       return true;
     }},
    {"headless", nullptr, nullptr,
     "no terminal and no sound; simulated time runs\n"
     "without sleeping (for tests and recordings)",
     [](const std::string&, const OptionContext&, LauncherOptions& o, std::string&) {
       o.headless = true;
       return true;
     }},
    {"raw", nullptr, nullptr,
     "FILE's bytes as they are; by default a line feed\n"
     "without CR before it is read as CR LF, a tab as\n"
     "spaces to the next multiple of 8 columns, and a\n"
     "UTF-8 file in code page 437 (the nearest character\n"
     "for one it lacks, ? where there is none)",
     [](const std::string&, const OptionContext&, LauncherOptions& o, std::string&) {
       o.raw = true;
       return true;
     }},
    {"encoding", nullptr, "NAME",
     "FILE is text in encoding NAME (any that iconv\n"
     "knows: latin1, cp1252, utf-16, ...; iconv -l lists\n"
     "them), read in code page 437 as a UTF-8 file is",
     [](const std::string& v, const OptionContext&, LauncherOptions& o, std::string& error) {
       if (!NamesAnEncoding(v) || !pcsim::dos::Cp437Decoder::Knows(v)) {
         error = "--encoding: iconv knows no encoding '" + ShownArgument(v) +
                 "' (iconv -l lists those it knows)";
         return false;
       }
       o.encoding = v;
       return true;
     }},
    {"keys", nullptr, "LIST",
     "keys to press: KEY@TICK (at that timer tick since\n"
     "the start) or KEY (when the program next waits),\n"
     "comma-separated; KEY is a character or one of ESC\n"
     "SPACE ENTER TAB BKSP COMMA UP DOWN LEFT RIGHT\n"
     "F1-F12 ALT-D CTRL-BREAK; TICK at most 11011280\n"
     "(a simulated week; about 18.2 ticks a second)",
     [](const std::string& v, const OptionContext&, LauncherOptions& o, std::string& error) {
       o.keys_list = v;
       o.keys.clear();
       std::string key_error;
       if (pcsim::ParseKeyList(v, o.keys, key_error)) return true;
       error = "--keys: " + ShownArgument(key_error, std::string::npos);
       return false;
     }},
    {"until", nullptr, "TICK",
     "end the run at that timer tick since the start\n"
     "(exit code 4), so that a recording cannot run\n"
     "away; 1 to 11011280 (a simulated week)",
     [](const std::string& v, const OptionContext&, LauncherOptions& o, std::string& error) {
       const std::optional<uint64_t> tick = ParseDecimal(v, pcsim::kMaxScriptedTick);
       if (!tick || *tick == 0) {
         error = "--until wants a timer tick from 1 to " + std::to_string(pcsim::kMaxScriptedTick) +
                 " (a simulated week; got '" + ShownArgument(v) + "')";
         return false;
       }
       o.until_tick = *tick;
       return true;
     }},
    {"screens", nullptr, "DIR",
     "the screen as DIR/001.json, 002.json, ... each time\n"
     "the program waits for a key, and at its end; DIR\n"
     "is new, empty or holds only the screens of an\n"
     "earlier run, which are removed first",
     [](const std::string& v, const OptionContext&, LauncherOptions& o, std::string&) {
       o.screens_dir = v;
       return true;
     }},
    {"wav", nullptr, "FILE",
     "the speaker as a 16-bit mono WAV file, 44100 Hz;\n"
     "it stops after 13.5 hours, the most a WAV holds",
     [](const std::string& v, const OptionContext&, LauncherOptions& o, std::string&) {
       o.wav_path = v;
       return true;
     }},
    {"trace", nullptr, "FILE", "one JSON line per software interrupt and port write",
     [](const std::string& v, const OptionContext&, LauncherOptions& o, std::string&) {
       o.trace_path = v;
       return true;
     }},
    {"cast", nullptr, "FILE",
     "the terminal view as an asciicast v2 recording in\n"
     "simulated time (asciinema play FILE replays it)",
     [](const std::string& v, const OptionContext&, LauncherOptions& o, std::string&) {
       o.cast_path = v;
       return true;
     }},
    {"video", nullptr, "FILE",
     "the run as a film, picture and sound: FILE.mp4\n"
     "(H.264, AAC) or FILE.webm (VP9, Opus), 720x480",
     [](const std::string& v, const OptionContext&, LauncherOptions& o, std::string& error) {
       if (!FilmContainerOf(v)) {
         error = "--video=" + ShownArgument(v) +
                 ": a film's name ends in .mp4 (H.264 and AAC) or .webm (VP9 and Opus)";
         return false;
       }
       o.video_path = v;
       return true;
     }},
    {"fps", nullptr, "N", "the film's frames a second, 1 to 70 (default 30)",
     [](const std::string& v, const OptionContext&, LauncherOptions& o, std::string& error) {
       const std::optional<uint64_t> fps = ParseDecimal(v, kMaxFilmFps);
       if (!fps || *fps < 1) {
         error = "--fps wants a frame rate from 1 to 70 (got '" + ShownArgument(v) + "')";
         return false;
       }
       o.film_fps = static_cast<int>(*fps);
       o.film_fps_given = true;
       return true;
     }},
    {"png", nullptr, "FILE",
     "the last screen (or --png-at's) as a PNG picture,\n"
     "720x480 for 30 rows, 720x400 for 25",
     [](const std::string& v, const OptionContext&, LauncherOptions& o, std::string&) {
       o.png_path = v;
       return true;
     }},
    {"png-at", nullptr, "TICK",
     "--png takes the screen at that timer tick since\n"
     "the start instead, 0 to 11011280",
     [](const std::string& v, const OptionContext&, LauncherOptions& o, std::string& error) {
       const std::optional<uint64_t> tick = ParseDecimal(v, pcsim::kMaxScriptedTick);
       if (!tick) {
         error = "--png-at wants a timer tick from 0 to " +
                 std::to_string(pcsim::kMaxScriptedTick) + " (got '" + ShownArgument(v) + "')";
         return false;
       }
       o.png_tick = *tick;
       return true;
     }},
    {"tail", nullptr, "TEXT",
     "the DOS command tail exactly as given (at most 127\n"
     "characters) instead of FILE [SPEED]",
     [](const std::string& v, const OptionContext&, LauncherOptions& o, std::string& error) {
       if (v.size() > kMaxCommandTail) {
         error = "--tail is " + std::to_string(v.size()) +
                 " characters long; a DOS command tail holds at most 127";
         return false;
       }
       o.tail_override = v;
       return true;
     }},
    {"drive", nullptr, "X:DIR[:rw]",
     "drive X: is host directory DIR (repeatable); the\n"
     "first one given is the current drive, at its root;\n"
     "the program changes files only on a :rw drive,\n"
     "never through a link out of it, nor a file with\n"
     "another hard link (its other name may lie outside)",
     ApplyDrive},
    {"adapter", nullptr, "vga|ega", "the display adapter (default vga)",
     [](const std::string& v, const OptionContext&, LauncherOptions& o, std::string& error) {
       if (v == "vga") {
         o.adapter = pcsim::Adapter::Vga;
       } else if (v == "ega") {
         o.adapter = pcsim::Adapter::Ega;
       } else {
         error = "--adapter is vga or ega (got '" + ShownArgument(v) + "')";
         return false;
       }
       return true;
     }},
    {"host", nullptr, "lfn|plain",
     "lfn (default): a Windows 4.00 DOS box with the\n"
     "long-name services 7139 713A 713B 7141 7143 7147\n"
     "7156 7160 716C 71A6 71A7; plain: DOS, where every\n"
     "long-name service answers \"not supported\"",
     [](const std::string& v, const OptionContext&, LauncherOptions& o, std::string& error) {
       if (v == "lfn") {
         o.host = pcsim::HostKind::WindowsDosBox;
       } else if (v == "plain") {
         o.host = pcsim::HostKind::PlainDos;
       } else {
         error = "--host is lfn or plain (got '" + ShownArgument(v) + "')";
         return false;
       }
       return true;
     }},
    {"start-time", nullptr, "HH:MM:SS.cc",
     "the time of day at the start, as the BIOS tick\n"
     "count nearest to it (default 12:00:00.00)",
     [](const std::string& v, const OptionContext&, LauncherOptions& o, std::string& error) {
       const std::optional<uint32_t> ticks = ParseStartTime(v, error);
       if (!ticks) return false;
       o.start_ticks = *ticks;
       return true;
     }},
    {"start-mode", nullptr, "N",
     "the video mode the program finds: 0-3, 7 (text),\n"
     "4-6, 0Dh-13h (graphics; default 3)",
     [](const std::string& v, const OptionContext&, LauncherOptions& o, std::string& error) {
       const std::optional<uint8_t> mode = ParseStartMode(v, error);
       if (!mode) return false;
       o.start_mode = *mode;
       return true;
     }},
    {"unsupported", nullptr, "LIST",
     "long-name services that answer \"not supported\"\n"
     "(AX=7100h) on the lfn host, comma-separated:\n"
     "--unsupported=7139,716C",
     ApplyUnsupported},
    {"audio", nullptr, "off|on", "off: no sound (default on)",
     [](const std::string& v, const OptionContext&, LauncherOptions& o, std::string& error) {
       if (v != "off" && v != "on") {
         error = "--audio is off or on (got '" + ShownArgument(v) + "')";
         return false;
       }
       o.audio = v == "on";
       return true;
     }},
};

std::string LongName(const HostOption& option) { return std::string("--") + option.name; }

const HostOption* FindLong(const std::string& name) {
  for (const HostOption& option : kHostOptions) {
    if (name == LongName(option)) return &option;
  }
  return nullptr;
}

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
  for (const HostOption& row : kHostOptions) {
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

const char* LauncherVersion() { return TICKWAVE_VERSION; }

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

namespace {

// The start mode must be one the adapter has: the error's text, or empty.
std::string StartModeError(const LauncherOptions& options) {
  if (pcsim::IsVideoMode(options.start_mode, options.adapter)) return "";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%02Xh", options.start_mode);
  return std::string("--start-mode: the EGA has no mode ") + mode +
         " (modes 11h to 13h are the VGA's)";
}

// The drives given, and C: at the host's root in the host working
// directory when none is C:. Returns the letter of the drive on the host's
// root, 0 when there is none.
char MapDrives(const LauncherOptions& options, const std::string& host_cwd,
               pcsim::MachineSettings& settings) {
  settings.drives = options.drives;
  char root_drive = 0;
  bool c_mapped = false;
  for (const pcsim::DriveMapping& drive : settings.drives) {
    if (drive.letter == 'C') c_mapped = true;
    if (drive.host_dir == "/") root_drive = drive.letter;
  }
  if (!c_mapped) {
    settings.drives.push_back({'C', "/", DosCurrentDirectory(host_cwd)});
    if (root_drive == 0) root_drive = 'C';
  }
  // The first --drive is the current drive, at its root; otherwise C: in
  // the host working directory.
  settings.current_drive = options.drives.empty() ? 'C' : options.drives.front().letter;
  return root_drive;
}

// FILE is looked at where the program will open it: on the current drive,
// which need not be the working directory's. Not a text file (a FIFO, a
// device, a binary file) is refused here, before the screen is taken.
// (--tail still hands the program any name.) A ".." after a link goes
// where the kernel takes it: FILE is then handed over by its resolved path
// (DOS knows no links). Sets the command tail and FILE's host path; the
// refusal's text, or empty.
std::string PlaceFile(const LauncherOptions& options, char root_drive,
                      pcsim::MachineSettings& settings, std::string& tail,
                      std::string& file_host_path) {
  const std::string& typed = options.program_arguments.front();
  // The directories listed here are listed once for the run: the
  // simulated DOS goes on with the same tables.
  settings.directory_tables = std::make_shared<pcsim::dos::DirectoryTables>();
  pcsim::dos::DirectoryTables* tables = settings.directory_tables.get();
  const std::string start_dir =
      HostPathOfFile(".", settings.drives, settings.current_drive, tables);
  const std::string kernel_path = root_drive != 0 ? KernelResolvedFile(typed, start_dir) : "";
  const std::string& argument = kernel_path.empty() ? typed : kernel_path;
  file_host_path = HostPathOfFile(argument, settings.drives, settings.current_drive, tables);
  const std::string refusal =
      FileRefusal(ShownArgument(typed), file_host_path, options.raw ? "" : options.encoding);
  if (!refusal.empty()) return refusal;
  // FILE goes by a name the program can open: by its long path, quoted
  // when it holds a space, where the host offers long names, else by its
  // short path; the words after it as typed.
  const bool by_long_path = settings.host == pcsim::HostKind::WindowsDosBox &&
                            settings.unsupported_services.count(0x716C) == 0;
  const FileArgument file =
      PlaceFileArgument(argument, file_host_path, start_dir, root_drive, settings.drives,
                        by_long_path ? FileNaming::LongNames : FileNaming::ShortNames, tables);
  if (file.own_drive) settings.drives.push_back(*file.own_drive);
  if (!options.raw) {
    settings.text_view_file = file_host_path;
    settings.text_view_encoding = options.encoding;
  }
  tail = " " + file.dos_text;
  for (size_t i = 1; i < options.program_arguments.size(); ++i) {
    tail += " " + DosArgument(options.program_arguments[i], false, root_drive);
  }
  return "";
}

}  // namespace

MachineSetup MakeMachineSettings(const LauncherOptions& options, const std::string& host_cwd) {
  pcsim::MachineSettings settings;
  settings.host = options.host;
  settings.unsupported_services = options.unsupported_services;
  settings.adapter = options.adapter;
  settings.real_time = !options.headless;
  if (const std::string error = StartModeError(options); !error.empty()) {
    return {std::nullopt, error, ""};
  }
  settings.start_ticks = options.start_ticks;
  settings.start_mode = options.start_mode;
  const char root_drive = MapDrives(options, host_cwd, settings);

  std::string tail;
  std::string file_host_path;
  if (options.tail_override) {
    tail = *options.tail_override;
  } else if (!options.program_arguments.empty()) {
    const std::string refusal = PlaceFile(options, root_drive, settings, tail, file_host_path);
    if (!refusal.empty()) return {std::nullopt, refusal, ""};
  }
  if (tail.size() > kMaxCommandTail) {
    return {std::nullopt,
            "the command line is " + std::to_string(tail.size()) +
                " characters long as DOS sees it (\"" + ShownArgument(tail) +
                "\"); DOS allows at most 127",
            ""};
  }
  settings.command_tail = tail;
  return {settings, "", file_host_path};
}

namespace {

// What tickwave does, and what it takes and refuses.
constexpr char kUsageIntroduction[] =
    "usage: tickwave [HOST OPTIONS] [--] FILE [SPEED]\n"
    "\n"
    "Types FILE onto a simulated PC text screen in this terminal, one byte\n"
    "at a time, with a speaker click per byte. SPEED is s, m (the default)\n"
    "or f; keys 1, 2 and 3 change it while typing, ESC ends. Without FILE\n"
    "the program shows its help pages. FILE may be a relative or absolute\n"
    "host path: drive C: is the host root, its current directory the\n"
    "working directory. FILE and everything after it go to the program\n"
    "untouched (in `tickwave notes.txt -S`, -S is the program's); so does\n"
    "everything after `--`. Before FILE, an argument that begins with -\n"
    "is an option: use -- before a file whose name begins with -. FILE\n"
    "must be a regular text file: a FIFO, a device, a directory or a\n"
    "binary file is refused.\n"
    "\n"
    "A recording (--wav, --trace, --cast, --screens, --video, --png) never\n"
    "replaces FILE, by any link or name, nor any file but an earlier\n"
    "recording of its own kind, known by the mark tickwave puts in each:\n"
    "--wav, --trace, --cast, --video and --png write a new file, an empty\n"
    "one or an earlier WAV file, trace, cast, film or picture of tickwave;\n"
    "--screens a new or empty directory or one of its own earlier screens\n"
    "(listed in its .tickwave-screens). A recording is never written\n"
    "through a symbolic link, into another, or on a pseudo-file system\n"
    "(/proc, /sys, ...); anything else is refused before anything is\n"
    "written. FILE on a pseudo-file system is refused too: copy it first.\n"
    "\n"
    "In a live run Ctrl+Z (the terminal's suspend key) suspends tickwave as\n"
    "it does any job, the terminal given back first; `fg` draws the screen\n"
    "again and the run goes on where it stopped. Ctrl+C is the program's\n"
    "key: pressed twice within two seconds it ends the run.\n"
    "\n"
    "Host options (the simulated machine's, never the program's):\n";

// One line of each host option, its help text in a column.
std::string HostOptionLines() {
  std::string text;
  constexpr size_t kColumn = 20;  // where the help text starts, after "  "
  for (const HostOption& option : kHostOptions) {
    std::string left = option.short_name != nullptr ? std::string(option.short_name) + ", " : "";
    left += LongName(option);
    if (option.value_name != nullptr) left += std::string("=") + option.value_name;
    left.resize(std::max(left.size() + 2, kColumn), ' ');
    text += "  " + left;
    for (const char* c = option.help; *c != '\0'; ++c) {
      text += *c;
      if (*c == '\n') text += std::string(kColumn + 2, ' ');
    }
    text += '\n';
  }
  return text;
}

constexpr char kExitCodeLines[] =
    "\n"
    "Exit codes:\n"
    "  0      the program ended; --help; --version\n"
    "  1      a live run without a terminal (standard input and output must\n"
    "         be one), on one that cannot move its cursor (TERM=dumb), or\n"
    "         whose terminal modes cannot be read or set; a recording\n"
    "         (--trace, --wav, --screens, --cast, --video, --png) not written\n"
    "         in full (a full disk, an encoder's error); --png-at's tick not\n"
    "         reached; --help or --version that cannot be written out; an\n"
    "         internal error\n"
    "  2      a bad command line: an unknown option, a missing or malformed\n"
    "         value, a FILE that is not a regular text file, a command tail\n"
    "         of more than 127 characters, a recording file or directory\n"
    "         that cannot be created, or one that would replace FILE or a\n"
    "         file that is not an earlier recording of its kind\n"
    "  3      a headless run waits for a key that --keys does not give\n"
    "  4      the run reached the tick of --until\n"
    "  5      the program could not open FILE (its own exit code, the\n"
    "         errorlevel it ends with on DOS too): its screen says so, and\n"
    "         a line after the run names FILE and the host's reason\n"
    "  130    Ctrl+C pressed twice within two seconds (the first goes to\n"
    "         the program, as a key), the terminal given back first\n"
    "  128+N  ended by signal N (143 for SIGTERM), the terminal given back\n"
    "         first\n";

}  // namespace

const char* LauncherUsage() {
  static const std::string usage =
      std::string(kUsageIntroduction) + HostOptionLines() + kExitCodeLines;
  return usage.c_str();
}

}  // namespace host
