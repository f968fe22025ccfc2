/*
 * Builds the help text and hands out the version string. LauncherUsage joins a fixed introduction,
 * an entry for each row of the host option table and an entry for each exit code. The option
 * entries are generated from HostOptions(), so a change to that table reaches the help without an
 * edit here; the introduction and the exit code meanings are written by hand and have to be kept
 * in step with the behaviour they describe. Both generated parts set a label column beside a text
 * column and indent continuation lines themselves, so the source texts carry bare line breaks.
 */
#include "frontend/linux/launcher/launcher_usage.h"

#include <algorithm>
#include <string>

#include "frontend/linux/launcher/exit_code.h"
#include "frontend/linux/launcher/host_option_table.h"

namespace host {

// The macro has to expand to a string literal or another const char* that outlives the callers'
// use, since the pointer is returned as it is.
const char* LauncherVersion() { return TICKWAVE_VERSION; }

namespace {

// What tickwave does, and what it takes and refuses.
constexpr char kUsageIntroduction[] =
    "usage: tickwave [HOST OPTIONS] [--] FILE [SPEED]\n"
    "\n"
    "SPEED is a speed word: s (slow, about 9 characters a second), m (the\n"
    "middle speed, about 18; the default) or f (fast, about 70), also\n"
    "written -s, /s or \\s, in either case. Any other word is the middle\n"
    "speed, and tickwave says so after the run. While typing, keys 1, 2\n"
    "and 3 change the speed and ESC ends.\n"
    "\n"
    "Types FILE onto a simulated PC text screen in this terminal, one byte\n"
    "at a time, with a speaker click per byte; one FILE only (to type\n"
    "several: cat a.txt b.txt | tickwave). Without FILE the program shows\n"
    "its help pages. FILE may be a relative or absolute host path: drive\n"
    "C: is the host root, its current directory the working directory.\n"
    "FILE and SPEED go to the program untouched (in\n"
    "`tickwave notes.txt -S`, -S is the program's), and so do the words\n"
    "after `--`. Before FILE, an argument that begins with - is an option:\n"
    "use -- before a file whose name begins with -. FILE must be a regular\n"
    "text file: a FIFO, a device, a directory or a binary file (a NUL byte\n"
    "in its first 64 KiB; in UTF-16 or UTF-32, in its text) is refused.\n"
    "FILE is opened once, and that very file is typed. A name DOS reads as\n"
    "its device (con.txt, nul, aux, prn.txt, clock$, com1.txt, lpt1, in\n"
    "any case, with any extension) is refused: rename the file.\n"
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
    "--video loads the film module, tickwave_film.so, from P/lib/tickwave/\n"
    "when the program is P/bin/tickwave, or from beside the program (the\n"
    "build tree), and only when it is as trusted as the program: owned by\n"
    "root or you, writable by no one else, in a directory only root or you\n"
    "may write (never a shared one such as /tmp), the directories above it\n"
    "too unless sticky. Without one the run says where it looked and why,\n"
    "and ends with exit code 1 before any recording is made.\n"
    "\n"
    "In a live run Ctrl+Z (the terminal's suspend key) suspends tickwave as\n"
    "it does any job, the terminal given back first; `fg` draws the screen\n"
    "again and the run goes on where it stopped. Ctrl+C is the program's\n"
    "key: pressed twice within two seconds it ends the run.\n"
    "\n"
    "Host options (the simulated machine's, never the program's):\n";

// One line of each host option, its help text in a column.
std::string HostOptionLines() {
  // Entries keep the order of HostOptions(), and each ends in a newline, so the exit code part can
  // follow directly.
  std::string text;
  constexpr size_t kColumn = 20;  // where the help text starts, after "  "
  for (const HostOption& option : HostOptions()) {
    // A null short_name means the option has none. It is tested first because a std::string must
    // not be built from a null pointer; the same holds for value_name below.
    std::string left = option.short_name != nullptr ? std::string(option.short_name) + ", " : "";
    left += LongName(option);
    if (option.value_name != nullptr) left += std::string("=") + option.value_name;
    // Pads to the column but keeps at least two spaces before the help text. A label of 10
    // characters grows to 20; one of 18 also gives 20; one of 25 gives 27, so its help starts 7
    // places further right instead of being cut.
    left.resize(std::max(left.size() + 2, kColumn), ' ');
    text += "  " + left;
    for (const char* c = option.help; *c != '\0'; ++c) {
      text += *c;
      // Continuation lines start at 22 spaces, the two of the margin plus the column, even when a
      // long label pushed the first line further right.
      if (*c == '\n') text += std::string(kColumn + 2, ' ');
    }
    text += '\n';
  }
  return text;
}

// The meaning of each exit code; a line after the first goes below the
// first's text.
struct ExitCodeLine {
  // Held as the enum value and turned into a number by Code() when printed, so the help follows
  // any renumbering.
  ExitCode code;
  const char* meaning;
};
// Rows print in this order. An ExitCode without a row here is simply absent from the help, so a
// new code needs its own row. The meanings have no final newline, because the printing adds it.
constexpr ExitCodeLine kExitCodeLines[] = {
    {ExitCode::Ended, "the program ended; --help; --version"},
    {ExitCode::HostFailure,
     "a live run without a terminal (standard input and output must\n"
     "be one), on one that cannot move its cursor (TERM=dumb), or\n"
     "whose terminal modes cannot be read or set; a recording\n"
     "(--trace, --wav, --screens, --cast, --video, --png) not written\n"
     "in full (a full disk, an encoder's error); --png-at's tick not\n"
     "reached; --help or --version that cannot be written out; an\n"
     "internal error"},
    {ExitCode::BadCommandLine,
     "a bad command line: an unknown option, a missing or malformed\n"
     "value, a FILE that is not a regular text file, a command tail\n"
     "of more than 127 characters, a recording file or directory\n"
     "that cannot be created, or one that would replace FILE or a\n"
     "file that is not an earlier recording of its kind"},
    {ExitCode::OutOfKeys, "a headless run waits for a key that --keys does not give"},
    {ExitCode::UntilReached, "the run reached the tick of --until"},
    {ExitCode::OpenFailed,
     "the program could not open FILE (its own exit code, the\n"
     "errorlevel it ends with on DOS too): its screen says so, and\n"
     "a line after the run names FILE and the host's reason"},
    {ExitCode::CtrlCPair,
     "Ctrl+C pressed twice within two seconds (the first goes to\n"
     "the program, as a key), the terminal given back first"},
};

std::string ExitCodeLines() {
  // Narrower than the option column, as the labels are just numbers and the signal entry.
  constexpr size_t kColumn = 7;
  std::string text = "\nExit codes:\n";
  // Shared by the table rows and the signal entry, so both get the same layout; it appends to the
  // captured text.
  auto add = [&text](std::string code, const char* meaning) {
    // Taken by value because it is padded in place. Unlike the option labels, a label longer than
    // 7 characters would be cut here, and one of exactly 7 would touch its text.
    code.resize(kColumn, ' ');
    text += "  " + code;
    for (const char* c = meaning; *c != '\0'; ++c) {
      text += *c;
      // Nine spaces, margin plus column, put the next line under the first one's text.
      if (*c == '\n') text += std::string(kColumn + 2, ' ');
    }
    text += '\n';
  };
  for (const ExitCodeLine& line : kExitCodeLines)
    add(std::to_string(Code(line.code)), line.meaning);
  // Signals are a range and not single codes, so they get a formula instead of a table row. The
  // 143 in the text is written out by hand: SIGTERM is 15, which fits a base of 128, and it would
  // have to change with kSignalExitBase.
  add(std::to_string(kSignalExitBase) + "+N",
      "ended by signal N (143 for SIGTERM), the terminal given back\nfirst");
  return text;
}

}  // namespace

const char* LauncherUsage() {
  // Built once, on the first call, and kept for the rest of the process. The string must stay
  // static and unmodified, because the caller receives a pointer into it.
  static const std::string usage =
      std::string(kUsageIntroduction) + HostOptionLines() + ExitCodeLines();
  return usage.c_str();
}

}  // namespace host
