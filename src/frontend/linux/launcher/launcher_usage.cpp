#include "frontend/linux/launcher/launcher_usage.h"

#include <algorithm>
#include <string>

#include "frontend/linux/launcher/host_option_table.h"

namespace host {

const char* LauncherVersion() { return TICKWAVE_VERSION; }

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
    "binary file (a NUL byte in its first 64 KiB; in UTF-16 or UTF-32, in\n"
    "its text) is refused. FILE is opened once, and that very file is\n"
    "typed. A name DOS reads as its device (con.txt, nul, aux, prn.txt,\n"
    "clock$, com1.txt, lpt1, in any case, with any extension) is refused:\n"
    "rename the file.\n"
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
  for (const HostOption& option : HostOptions()) {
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
