/*
 * Turns the command line into the settings of a simulated PC, in two passes that the caller runs
 * in order. ParseLauncherArguments reads the leading host options into a LauncherOptions and keeps
 * the remaining words for the program. MakeMachineSettings then does what needs all options at
 * once: it checks the video mode against the adapter, completes the drive map and builds the DOS
 * command tail. Both passes report a failure as a message beside an empty optional and print
 * nothing themselves.
 */
#include "host/launcher_options.h"

#include "host/file_argument.h"
#include "host/start_options.h"
#include "platform/pcsim/video.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace host {
namespace {

// A text shorter than the prefix is safe to pass: compare clamps the length to what is there, and
// the shorter piece then compares unequal.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// "--name=value": the value when `argument` is that option, else nullopt.
std::optional<std::string> OptionValue(const std::string& argument, const std::string& name) {
  // The equals sign is part of the prefix, so "--wav" alone does not match and ends as an unknown
  // option, while "--wav=" matches with an empty value. Only the prefix is cut off: "--wav=a=b"
  // gives "a=b".
  const std::string prefix = "--" + name + "=";
  if (!StartsWith(argument, prefix)) return std::nullopt;
  return argument.substr(prefix.size());
}

// Works on the text alone, so symbolic links are not resolved: "../x" under /home/u becomes
// /home/x. A trailing slash survives normalisation, which is why ParseDrive strips it afterwards.
std::string AbsoluteDirectory(const std::string& dir, const std::string& cwd) {
  std::filesystem::path path(dir);
  if (path.is_relative()) path = std::filesystem::path(cwd) / path;
  return path.lexically_normal().string();
}

// --drive=X:DIR
bool ParseDrive(const std::string& value, const std::string& cwd, LauncherOptions& options,
                std::string& error) {
  // The shortest value accepted has three characters, such as "D:x"; "D:" alone names no
  // directory. The cast matters because isalpha is undefined for negative char values.
  if (value.size() < 3 || value[1] != ':' || !std::isalpha(static_cast<unsigned char>(value[0]))) {
    error = "--drive wants X:DIR, a drive letter and a host directory (got '" + value + "')";
    return false;
  }
  // Upper case makes "d:" and "D:" the same drive in the duplicate check below, and lets
  // MakeMachineSettings look for 'C' alone.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
  for (const pcsim::DriveMapping& drive : options.drives) {
    if (drive.letter == letter) {
      error = std::string("drive ") + letter + ": is given twice";
      return false;
    }
  }
  std::string dir = AbsoluteDirectory(value.substr(2), cwd);
  std::error_code ec;
  // With the error code overload a missing or unreachable directory yields false instead of an
  // exception, so it gets the same message as a plain file.
  if (!std::filesystem::is_directory(dir, ec)) {
    error = "--drive=" + value + ": " + dir + " is not a directory";
    return false;
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // The empty third field puts the drive at its root, unlike the C: that MakeMachineSettings adds,
  // which starts in the working directory.
  options.drives.push_back({letter, dir, ""});
  return true;
}

// One host option; false and `error` when it is not one or is malformed.
bool ParseOption(const std::string& argument, const std::string& cwd, LauncherOptions& options,
                 std::string& error) {
  if (argument == "--help") {
    // Only a flag is set and parsing goes on, so a malformed option after --help is still reported
    // as an error.
    options.show_usage = true;
  } else if (argument == "--headless") {
    options.headless = true;
  } else if (auto keys = OptionValue(argument, "keys")) {
    // The raw text is kept beside the parsed keys: the launcher tests whether it is empty to
    // choose the reason given when the program waits for a key in vain.
    options.keys_list = *keys;
    // A second --keys replaces the first, so nothing of the earlier list may remain.
    options.keys.clear();
    std::string key_error;
    if (!pcsim::ParseKeyList(*keys, options.keys, key_error)) {
      error = "--keys: " + key_error;
      return false;
    }
  } else if (auto screens = OptionValue(argument, "screens")) {
    options.screens_dir = *screens;
  } else if (auto wav = OptionValue(argument, "wav")) {
    options.wav_path = *wav;
  } else if (auto trace = OptionValue(argument, "trace")) {
    options.trace_path = *trace;
  } else if (auto tail = OptionValue(argument, "tail")) {
    // Checked on the text exactly as given, since no leading space is added to it later. The 127
    // in the message is literal text and has to follow kMaxCommandTail if that changes.
    if (tail->size() > kMaxCommandTail) {
      error = "--tail is " + std::to_string(tail->size()) +
              " characters long; a DOS command tail holds at most 127";
      return false;
    }
    options.tail_override = *tail;
  } else if (auto drive = OptionValue(argument, "drive")) {
    return ParseDrive(*drive, cwd, options, error);
  } else if (auto adapter = OptionValue(argument, "adapter")) {
    if (*adapter == "vga") {
      options.adapter = pcsim::Adapter::Vga;
    } else if (*adapter == "ega") {
      options.adapter = pcsim::Adapter::Ega;
    } else {
      error = "--adapter is vga or ega (got '" + *adapter + "')";
      return false;
    }
  } else if (auto kind = OptionValue(argument, "host")) {
    if (*kind == "lfn") {
      options.host = pcsim::HostKind::WindowsDosBox;
    } else if (*kind == "plain") {
      options.host = pcsim::HostKind::PlainDos;
    } else {
      error = "--host is lfn or plain (got '" + *kind + "')";
      return false;
    }
  } else if (auto time = OptionValue(argument, "start-time")) {
    const std::optional<uint32_t> ticks = ParseStartTime(*time, error);
    if (!ticks) return false;
    options.start_ticks = *ticks;
  } else if (auto mode = OptionValue(argument, "start-mode")) {
    // Whether the adapter has this mode is left to MakeMachineSettings, because --adapter may
    // still follow on the command line.
    const std::optional<uint8_t> number = ParseStartMode(*mode, error);
    if (!number) return false;
    options.start_mode = *number;
  } else if (auto audio = OptionValue(argument, "audio")) {
    if (*audio != "off" && *audio != "on") {
      error = "--audio is off or on (got '" + *audio + "')";
      return false;
    }
    options.audio = *audio == "on";
  } else {
    error = "unknown option " + argument + " (tickwave --help lists the options)";
    return false;
  }
  return true;
}

}  // namespace

// Host options end at the first word that does not start with "--", so "--headless a.txt f" leaves
// {a.txt, f} for the program, and an option placed after FILE goes to the program too. The first
// bad option ends the parse with its message.
ParseResult ParseLauncherArguments(const std::vector<std::string>& arguments,
                                   const std::string& cwd) {
  LauncherOptions options;
  size_t i = 0;
  for (; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") {
      // Steps over the "--" itself, so that the next word becomes FILE even if it starts with two
      // dashes.
      ++i;
      break;
    }
    if (!StartsWith(argument, "--")) break;
    std::string error;
    if (!ParseOption(argument, cwd, options, error)) return {std::nullopt, error};
  }
  options.program_arguments.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                                   arguments.end());
  // Tests that --tail was given, not that it has text: an empty "--tail=" also excludes FILE.
  if (options.tail_override && !options.program_arguments.empty()) {
    return {std::nullopt, "--tail replaces FILE [SPEED]: give one or the other"};
  }
  return {options, ""};
}

// Spells a host word the DOS way. With root_drive 'C', the path /docs/a b.txt becomes "C:\docs\a
// b.txt", quotes included because of the space. A root_drive of 0 means that no drive maps the
// host root, and then no drive letter is put in front.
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

// Each argument gets a space before it, the first included: {/a.txt, f} with root drive C gives "
// C:\a.txt f". No arguments give an empty tail.
std::string BuildCommandTail(const std::vector<std::string>& program_arguments,
                             char root_drive) {
  std::string tail;
  for (size_t i = 0; i < program_arguments.size(); ++i) {
    tail += ' ';
    // The first parameter is the file; the others (the speed) are words,
    // where a leading slash is a switch character, not the host root.
    tail += DosArgument(program_arguments[i], i == 0, root_drive);
  }
  return tail;
}

std::string DosCurrentDirectory(const std::string& host_cwd) {
  std::string dir;
  for (const auto& component : std::filesystem::path(host_cwd).lexically_normal()) {
    const std::string name = component.string();
    // Iterating a path yields the root as "/" and a trailing slash as an empty component; neither
    // is a directory name.
    if (name.empty() || name == "/") continue;
    if (!dir.empty()) dir += '\\';
    dir += name;
  }
  return dir;
}

// The order matters: the drive map has to be complete before FILE is placed, since its DOS name
// depends on which drive holds the host root.
MachineSetup MakeMachineSettings(const LauncherOptions& options, const std::string& host_cwd) {
  pcsim::MachineSettings settings;
  settings.host = options.host;
  settings.adapter = options.adapter;
  settings.real_time = !options.headless;
  if (!pcsim::IsVideoMode(options.start_mode, options.adapter)) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%02Xh", options.start_mode);
    return {std::nullopt, std::string("--start-mode: the EGA has no mode ") + mode +
                              " (modes 11h to 13h are the VGA's)"};
  }
  settings.start_ticks = options.start_ticks;
  settings.start_mode = options.start_mode;

  settings.drives = options.drives;
  // Stays 0 when no drive maps the host root, as with --drive=C:/games alone.
  char root_drive = 0;
  bool c_mapped = false;
  for (const pcsim::DriveMapping& drive : settings.drives) {
    if (drive.letter == 'C') c_mapped = true;
    if (drive.host_dir == "/") root_drive = drive.letter;
  }
  // C: is added as the host root unless a --drive took the letter. A drive the user mapped to "/"
  // keeps its role as root drive: with --drive=D:/ absolute paths go through D:, though C: is
  // mapped as well.
  if (!c_mapped) {
    settings.drives.push_back({'C', "/", DosCurrentDirectory(host_cwd)});
    if (root_drive == 0) root_drive = 'C';
  }
  // The first --drive is the current drive, at its root; otherwise C: in
  // the host working directory.
  settings.current_drive = options.drives.empty() ? 'C' : options.drives.front().letter;

  // Stays empty when neither --tail nor FILE is given.
  std::string tail;
  if (options.tail_override) {
    tail = *options.tail_override;
  } else if (!options.program_arguments.empty()) {
    // Typed byte by byte, a binary file is a long run of clicks, bells and
    // beeps over garbage: refuse it here, before the screen is taken.
    // (--tail still hands the program any name.)
    if (LooksBinary(options.program_arguments.front(), host_cwd)) {
      return {std::nullopt, options.program_arguments.front() +
                                " is not a text file (it holds NUL bytes); Tickwave types text files"};
    }
    // FILE goes by a name the plain DOS services can open; the words after
    // it as typed.
    const FileArgument file = PlaceFileArgument(options.program_arguments.front(), host_cwd,
                                                root_drive, settings.drives);
    // Appended after the current drive was chosen, so the extra drive cannot become the current
    // one.
    if (file.own_drive) settings.drives.push_back(*file.own_drive);
    tail = " " + file.dos_text;
    for (size_t i = 1; i < options.program_arguments.size(); ++i) {
      tail += " " + DosArgument(options.program_arguments[i], false, root_drive);
    }
  }
  // Measured on the finished tail, so separating spaces and added quotes count: a SPEED of one
  // letter takes two characters.
  if (tail.size() > kMaxCommandTail) {
    return {std::nullopt, "the command line is " + std::to_string(tail.size()) +
                              " characters long as DOS sees it (\"" + tail +
                              "\"); DOS allows at most 127"};
  }
  settings.command_tail = tail;
  return {settings, ""};
}

// Nothing ties this text to ParseOption or to the defaults in LauncherOptions, so a change there
// needs the matching change here.
const char* LauncherUsage() {
  return "usage: tickwave [HOST OPTIONS] [--] FILE [SPEED]\n"
         "\n"
         "Types FILE onto a simulated PC text screen in this terminal, one byte\n"
         "at a time, with a speaker click per byte. SPEED is s, m (the default)\n"
         "or f; keys 1, 2 and 3 change it while typing, ESC ends. Without FILE\n"
         "the program shows its help pages. FILE may be a relative or absolute\n"
         "host path: drive C: is the host root, its current directory the\n"
         "working directory.\n"
         "\n"
         "Host options (the simulated machine's, never the program's):\n"
         "  --help              this text\n"
         "  --headless          no terminal and no sound; simulated time runs\n"
         "                      without sleeping (for tests and recordings)\n"
         "  --keys=LIST         keys to press: KEY@TICK (at that timer tick since\n"
         "                      the start) or KEY (when the program next waits),\n"
         "                      comma-separated; KEY is a character or one of ESC\n"
         "                      SPACE ENTER TAB BKSP COMMA UP DOWN LEFT RIGHT\n"
         "                      F1-F12 ALT-D CTRL-BREAK\n"
         "  --screens=DIR       the screen as DIR/001.json, 002.json, ... each time\n"
         "                      the program waits for a key, and at its end\n"
         "  --wav=FILE          the speaker as a 16-bit mono WAV file, 44100 Hz\n"
         "  --trace=FILE        one JSON line per software interrupt and port write\n"
         "  --tail=TEXT         the DOS command tail exactly as given (at most 127\n"
         "                      characters) instead of FILE [SPEED]\n"
         "  --drive=X:DIR       drive X: is host directory DIR (repeatable); the\n"
         "                      first one given is the current drive, at its root\n"
         "  --adapter=vga|ega   the display adapter (default vga)\n"
         "  --host=lfn|plain    a Windows 4.00 DOS box with long names (default),\n"
         "                      or DOS without long names\n"
         "  --start-time=HH:MM:SS.cc  the time of day at the start, as the BIOS\n"
         "                      tick count nearest to it (default 12:00:00.00)\n"
         "  --start-mode=N      the video mode the program finds: 0-3, 7 (text),\n"
         "                      4-6, 0Dh-13h (graphics; default 3)\n"
         "  --audio=off         no sound\n"
         "\n"
         "Exit code: the program's; 2 for a bad command line; 3 when a headless\n"
         "run waits for a key that --keys does not give.\n";
}

}  // namespace host
