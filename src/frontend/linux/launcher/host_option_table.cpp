/*
 * Defines the launcher's host options as one table, in which each row joins a name and help text
 * to an action that checks the value and stores it in LauncherOptions. An action reports a bad
 * value by filling `error` and returning false. Rows are reached by walking the whole span or by
 * looking up a long name, and the same rows serve parsing, --help and the generated documents.
 * Actions share the options they fill, so a later one sees what earlier ones stored: --drive uses
 * this to refuse a letter given twice. Only --drive reads the context, for the working directory.
 */
#include "frontend/linux/launcher/host_option_table.h"

#include "frontend/linux/film/film_writer.h"
#include "frontend/linux/launcher/start_options.h"
#include "machine/pcsim/dos/cp437_decoder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string_view>

namespace host {
namespace {

// A relative path is joined to the given cwd, not to the process's own. Normalising works on the
// text alone: "../b" under "/home/a" becomes "/home/b" without the disk being read or links
// followed.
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
  // Without a slash, find gives npos and the whole name is kept. "latin1//TRANSLIT" leaves
  // "latin1"; "//TRANSLIT" leaves nothing, and any_of over nothing is false, so it is refused.
  const std::string_view before_slash = std::string_view(name).substr(0, name.find('/'));
  return std::any_of(before_slash.begin(), before_slash.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// A decimal number of digits only, at most `max`; nothing otherwise
// (a sign, a space, an empty value, too many digits).
std::optional<uint64_t> ParseDecimal(const std::string& v, uint64_t max) {
  uint64_t value = 0;
  if (v.empty()) return std::nullopt;
  for (char c : v) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    // The limit is tested after every digit, so the value is at most `max` before the next
    // multiplication and a long run of digits cannot wrap round, given that max * 10 + 9 fits in
    // 64 bits. With a max of 70, "700" passes 7 and 70 and fails at 700. Leading zeros are
    // accepted: "007" is 7.
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > max) return std::nullopt;
  }
  return value;
}

// --drive=X:DIR, or X:DIR:rw for a drive whose changes reach the host (a
// drive is protected otherwise: the program changes nothing on it).
bool ApplyDrive(const std::string& given, const OptionContext& context, LauncherOptions& options,
                std::string& error) {
  constexpr std::string_view kWritable = ":rw";
  std::string value = given;
  // The suffix counts only when at least two characters stand before it. "C:rw" has four
  // characters, too few, so it maps C: to a directory named rw; "C:a:rw" maps C: to a, writable.
  const bool writable =
      value.size() >= kWritable.size() + 2 &&
      value.compare(value.size() - kWritable.size(), kWritable.size(), kWritable) == 0;
  if (writable) value.resize(value.size() - kWritable.size());
  // The size test comes first so that the letter and the colon can be read, and it also demands at
  // least one character of directory. "X::rw" loses its suffix above and fails here as "X:".
  if (value.size() < 3 || value[1] != ':' || !std::isalpha(static_cast<unsigned char>(value[0]))) {
    error = "--drive wants X:DIR or X:DIR:rw, a drive letter and a host directory (got '" +
            ShownArgument(given) + "')";
    return false;
  }
  // The letter is upper-cased before the search, so c: and C: count as the same drive.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
  for (const pcsim::DriveMapping& drive : options.drives) {
    if (drive.letter == letter) {
      error = std::string("drive ") + letter + ": is given twice";
      return false;
    }
  }
  // Normalising can leave a slash at the end; it is stripped below once the directory is known to
  // exist, except from "/" itself, which would become empty.
  std::string dir = AbsoluteHostPath(value.substr(2), context.cwd);
  // With an error code is_directory does not throw: a missing path or one that cannot be examined
  // simply counts as no directory.
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    error = "--drive=" + ShownArgument(given) + ": " + ShownArgument(dir) + " is not a directory";
    return false;
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // The drive is added only after every check has passed, so a refused one leaves the list
  // unchanged. Order matters here, as the first drive given is the current one.
  options.drives.push_back({letter, dir, "", writable});
  return true;
}

// --unsupported=7139,716C: long-name services by their AX, in hex.
bool ApplyUnsupported(const std::string& value, const OptionContext&, LauncherOptions& options,
                      std::string& error) {
  // The items gather in a local set that replaces the option's set only at the end. A bad item
  // therefore leaves the earlier services in place, and a second --unsupported replaces the first
  // one's list instead of adding to it. A service listed twice is kept once.
  std::set<uint16_t> services;
  size_t start = 0;
  // `start` may equal the size so that a comma at the end is noticed: "7139," leaves start at 5,
  // the item there is empty, and it is refused. For "7139" start also becomes 5, but the size is 4
  // and the loop ends. An empty value skips the loop and stores an empty set.
  while (start <= value.size() && !value.empty()) {
    const size_t comma = std::min(value.find(',', start), value.size());
    const std::string item = value.substr(start, comma - start);
    const bool hex = item.size() == 4 && std::all_of(item.begin(), item.end(), [](char c) {
                       return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                     });
    // Four hex digits are assured before stoul runs, so it cannot throw and its result fits in 16
    // bits: "716C" becomes 0x716C.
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
       // A flag's action ignores its value and cannot fail. It only records the request; nothing
       // is printed here.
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
     "them), read in code page 437 as a UTF-8 file is,\n"
     "as one pass of iconv reads the whole file (shift\n"
     "states kept, a bad unit one ?, UTF-16 and UTF-32\n"
     "in the byte order their start gives)",
     [](const std::string& v, const OptionContext&, LauncherOptions& o, std::string& error) {
       // The two tests refuse different names: "//" fails the first, without iconv being asked,
       // and a well-formed name that iconv lacks fails the second. What is stored is the full
       // value, including anything after a slash.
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
       // Emptied first so that a repeated --keys does not start from the keys of the earlier one.
       // When the new list is bad, the earlier keys are already gone and keys_list holds the
       // refused text, so the options are of use only after a true return.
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
       // ParseDecimal accepts 0, so the lower bound needs its own test; --video-from and --png-at
       // leave it out because tick 0 is valid for them.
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
       // The path is stored as typed. Unlike --drive's directory it is neither made absolute nor
       // looked up on disk here, and the same holds for the file paths of --wav, --trace, --cast
       // and --png.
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
     "(H.264, AAC) or FILE.webm (VP9, Opus), 720x480;\n"
     "or FILE.gif, 16 colours and no sound, a frame\n"
     "where the screen changes, played once",
     [](const std::string& v, const OptionContext&, LauncherOptions& o, std::string& error) {
       // Only the path is kept, not the container found from its ending. Testing it here lets a
       // wrong ending fail while the command line is still being read.
       if (!FilmContainerOf(v)) {
         error = "--video=" + ShownArgument(v) +
                 ": a film's name ends in .mp4 (H.264 and AAC), .webm (VP9 and Opus) or .gif"
                 " (no sound)";
         return false;
       }
       o.video_path = v;
       return true;
     }},
    {"fps", nullptr, "N", "the film's frames a second, 1 to 70 (default 30)",
     [](const std::string& v, const OptionContext&, LauncherOptions& o, std::string& error) {
       // The help text and the message spell out 1 to 70, so a change of kMaxFilmFps must be
       // carried into both by hand. The tick options build the limit in their messages from the
       // constant, but their help texts spell it out too.
       const std::optional<uint64_t> fps = ParseDecimal(v, kMaxFilmFps);
       if (!fps || *fps < 1) {
         error = "--fps wants a frame rate from 1 to 70 (got '" + ShownArgument(v) + "')";
         return false;
       }
       o.film_fps = static_cast<int>(*fps);
       // Kept apart from the rate, because --fps=30 and the default of 30 give the same number and
       // could not be told apart otherwise.
       o.film_fps_given = true;
       return true;
     }},
    {"hold", nullptr, "SECONDS",
     "the film holds its last screen this long after\n"
     "the run, in silence, 0 to 60 (default 2)",
     [](const std::string& v, const OptionContext&, LauncherOptions& o, std::string& error) {
       // Zero is a valid hold, so there is no lower bound to test. "-1" and "1.5" are both refused
       // by ParseDecimal, at the sign and at the point.
       const std::optional<uint64_t> hold_s = ParseDecimal(v, kMaxFilmHold_s);
       if (!hold_s) {
         error = "--hold wants whole seconds from 0 to 60 (got '" + ShownArgument(v) + "')";
         return false;
       }
       o.film_hold_s = static_cast<int>(*hold_s);
       return true;
     }},
    {"video-from", nullptr, "TICK",
     "the film starts at that timer tick since the\n"
     "start, picture and sound, 0 to 11011280",
     [](const std::string& v, const OptionContext&, LauncherOptions& o, std::string& error) {
       const std::optional<uint64_t> tick = ParseDecimal(v, pcsim::kMaxScriptedTick);
       if (!tick) {
         error = "--video-from wants a timer tick from 0 to " +
                 std::to_string(pcsim::kMaxScriptedTick) + " (got '" + ShownArgument(v) + "')";
         return false;
       }
       o.film_from_tick = *tick;
       return true;
     }},
    {"scale", nullptr, "N",
     "--video's and --png's pixels repeated N times\n"
     "across and down, 1 to 4 (2: a film of 1440x960)",
     [](const std::string& v, const OptionContext&, LauncherOptions& o, std::string& error) {
       // One field holds the scale for both the film and the PNG picture, so the two cannot be
       // given different sizes in one run.
       const std::optional<uint64_t> scale = ParseDecimal(v, kMaxFilmScale);
       if (!scale || *scale < 1) {
         error = "--scale wants a whole number from 1 to 4 (got '" + ShownArgument(v) + "')";
         return false;
       }
       o.picture_scale = static_cast<int>(*scale);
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
       // The tick and the path of --png go into separate fields, so the two options may come in
       // either order; neither action checks that the other was given.
       o.png_tick = *tick;
       return true;
     }},
    {"tail", nullptr, "TEXT",
     "the DOS command tail exactly as given (at most 127\n"
     "characters) instead of FILE [SPEED]",
     [](const std::string& v, const OptionContext&, LauncherOptions& o, std::string& error) {
       // The length is counted in bytes, so a character that UTF-8 writes in two bytes counts
       // twice. An empty tail is accepted.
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
       // The match is exact, so "VGA" is refused. The words tested here have to stay in step with
       // "vga|ega" in the row, because the shell completions offer the words they find there.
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
       // As with --adapter, a new word needs both a branch here and a place in the row's
       // "lfn|plain", or the completions will not offer it.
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
       // The parser returns either the tick count or an error with its message, which is passed on
       // unchanged. The value may be read only after the test, and the start ticks keep their
       // earlier value when it fails.
       const Result<uint32_t> ticks = ParseStartTime(v);
       if (!ticks) {
         error = ticks.error().message;
         return false;
       }
       o.start_ticks = *ticks;
       return true;
     }},
    {"start-mode", nullptr, "N",
     "the video mode the program finds: 0-3, 7 (text),\n"
     "4-6, 0Dh-13h (graphics; default 3)",
     [](const std::string& v, const OptionContext&, LauncherOptions& o, std::string& error) {
       const Result<uint8_t> mode = ParseStartMode(v);
       if (!mode) {
         error = mode.error().message;
         return false;
       }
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
       // Any word other than the two was refused above, so a single comparison settles the value:
       // "on" gives true, and false can only mean "off".
       o.audio = v == "on";
       return true;
     }},
};

}  // namespace

// The span points into a static array, so it and pointers to its rows stay valid as long as the
// program runs.
std::span<const HostOption> HostOptions() { return kHostOptions; }

// The table holds names without dashes. This is the one place here that adds them, and lookup and
// documents both go through it.
std::string LongName(const HostOption& option) { return std::string("--") + option.name; }

const HostOption* FindLong(const std::string& name) {
  for (const HostOption& option : HostOptions()) {
    // The whole name must match, dashes included: "--fps" is found, while "fps", "--fp" and
    // "--fps=30" are not, so a caller cuts off '=' and the value first. Short names such as -h are
    // not searched, and an unknown name gives nullptr.
    if (name == LongName(option)) return &option;
  }
  return nullptr;
}

}  // namespace host
