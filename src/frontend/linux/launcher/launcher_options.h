// The launcher's command line: `tickwave [HOST OPTIONS] [--] FILE [SPEED]`.
//
// Host options are the simulated machine's, never the program's; they are
// parsed with CLI11 from a table in launcher_options.cpp (one row an
// option). Before FILE every argument that begins with `-` (but `-`
// itself) is a host option, and an unknown one is refused; the first
// argument that does not, and everything after `--`, form the DOS
// command tail, built the way a DOS user would have typed it: `/`
// becomes `\`, an argument holding a space is quoted, an absolute host path
// gets the drive letter of the host root, and a space comes before the
// first parameter, as COMMAND.COM leaves it.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "machine/pcsim/keyboard.h"
#include "machine/pcsim/settings.h"

namespace host {

// The longest command tail the PSP holds (its length byte and CR aside).
constexpr size_t kMaxCommandTail = 127;

struct LauncherOptions {
  bool show_usage = false;    // -h, --help
  bool show_version = false;  // --version
  bool headless = false;
  bool audio = true;      // --audio=off clears it
  bool raw = false;       // --raw: FILE's bytes as they are, no text view
  std::string encoding;   // --encoding: FILE's encoding, an iconv name ("": UTF-8 or CP437)
  std::string keys_list;  // --keys, as given
  std::vector<pcsim::ScriptedKey> keys;
  std::optional<uint64_t> until_tick;        // --until: the run ends at this timer tick
  std::string screens_dir;                   // --screens
  std::string wav_path;                      // --wav
  std::string trace_path;                    // --trace
  std::string cast_path;                     // --cast
  std::string video_path;                    // --video
  int film_fps = 30;                         // --fps
  bool film_fps_given = false;               // --fps given
  std::optional<int> film_hold_s;            // --hold (2 s without it)
  std::optional<int> picture_scale;          // --scale (1 without it)
  std::optional<uint64_t> film_from_tick;    // --video-from: the film's first timer tick
  std::string png_path;                      // --png
  std::optional<uint64_t> png_tick;          // --png-at: the picture's timer tick
  std::optional<std::string> tail_override;  // --tail
  std::vector<pcsim::DriveMapping> drives;   // --drive, in the order given
  pcsim::Adapter adapter = pcsim::Adapter::Vga;
  pcsim::HostKind host = pcsim::HostKind::WindowsDosBox;
  uint32_t start_ticks = pcsim::kTicksPerDay / 2;  // --start-time, as the tick count
  uint8_t start_mode = 3;                          // --start-mode
  std::set<uint16_t> unsupported_services;         // --unsupported
  std::vector<std::string> program_arguments;      // FILE [SPEED] ...
};

struct ParseResult {
  std::optional<LauncherOptions> options;  // empty: error
  std::string error;                       // one line, without "tickwave: "
};

// Parses argv[1..]. `cwd` makes relative --drive directories absolute.
ParseResult ParseLauncherArguments(const std::vector<std::string>& arguments,
                                   const std::string& cwd);

// One program argument as the DOS command line spells it. `is_path`: the
// argument names a file, so an absolute host path is given the drive
// letter `root_drive` of the host root (0: none maps the root).
std::string DosArgument(const std::string& host_argument, bool is_path, char root_drive);

// The host working directory as a DOS current directory of the host root
// drive: its components joined by `\`, no leading `\` ("" for /).
std::string DosCurrentDirectory(const std::string& host_cwd);

// `text` safe to echo in a message: control bytes (C0, DEL, the C1 range)
// and bytes that are not UTF-8 written as \a, \x1b, ..., and cut after
// `max_characters` with "..." (std::string::npos: not cut). An argument
// so shown can never drive the terminal.
std::string ShownArgument(const std::string& text, size_t max_characters = 60);

}  // namespace host
