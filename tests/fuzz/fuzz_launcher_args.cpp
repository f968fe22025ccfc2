// links: tw_host
// Fuzzes the launcher's command line: the input is split at NUL bytes into
// arguments, parsed, and made into a machine's settings, and its
// recordings are checked, as `tickwave` does before a run (nothing is
// written). Whatever the arguments, this must not crash, and must hold:
// a message never carries a control byte (it goes to the user's
// terminal), a command tail fits the PSP, and the drives are distinct.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/launcher_options.h"
#include "host/output_guard.h"

namespace {

// A small host directory to run in: a text file, a binary one, a
// directory and a FIFO, so that FILE and the outputs meet each kind.
// Kept for the whole run (never destroyed: the exit handler that removes
// the directory runs after static destructors may have).
const std::string& WorkingDirectory() {
  static const std::string& dir = *new std::string([] {
    char name[] = "/tmp/tw_fuzz_args_XXXXXX";
    const char* made = mkdtemp(name);
    if (made == nullptr) std::abort();
    const std::string path = made;
    std::ofstream(path + "/notes.txt") << "Hi\r\n";
    std::ofstream(path + "/prog.bin", std::ios::binary) << std::string("MZ\0\1", 4);
    mkdir((path + "/sub").c_str(), 0755);
    mkfifo((path + "/pipe").c_str(), 0644);
    if (chdir(path.c_str()) != 0) std::abort();
    return path;
  }());
  static const bool removed_at_exit =
      std::atexit([] { std::filesystem::remove_all(WorkingDirectory()); }) == 0;
  (void)removed_at_exit;
  return dir;
}

void Require(bool holds) {
  if (!holds) std::abort();
}

bool Printable(const std::string& text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& cwd = WorkingDirectory();
  std::vector<std::string> arguments;
  std::string argument;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.push_back(argument);
      argument.clear();
    } else {
      argument += static_cast<char>(data[i]);
    }
  }
  if (size > 0) arguments.push_back(argument);
  if (arguments.size() > 64) return 0;  // the shape, not the count, is the point

  const host::ParseResult parsed = host::ParseLauncherArguments(arguments, cwd);
  if (!parsed.options) {
    Require(Printable(parsed.error) && !parsed.error.empty());
    return 0;
  }
  const host::MachineSetup setup = host::MakeMachineSettings(*parsed.options, cwd);
  if (!setup.settings) {
    Require(Printable(setup.error) && !setup.error.empty());
    return 0;
  }
  Require(setup.settings->command_tail.size() <= host::kMaxCommandTail);
  const auto& drives = setup.settings->drives;
  for (size_t i = 0; i < drives.size(); ++i) {
    Require(drives[i].letter >= 'A' && drives[i].letter <= 'Z');
    for (size_t k = i + 1; k < drives.size(); ++k) Require(drives[i].letter != drives[k].letter);
  }
  const std::string unsafe =
      host::CheckOutputs(host::RunOutputs{parsed.options->wav_path, parsed.options->trace_path,
                                          parsed.options->screens_dir, parsed.options->cast_path,
                                          parsed.options->video_path, parsed.options->png_path},
                         setup.file_host_path);
  Require(Printable(unsafe));
  return 0;
}
