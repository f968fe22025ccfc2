// links: tw_frontend_linux
// Fuzzes the launcher's command line: the input is split at NUL bytes into
// arguments, parsed, and made into a machine's settings, and its
// recordings are checked, as `tickwave` does before a run (nothing is
// written). Whatever the arguments, this must not crash, and must hold:
// a message never carries a control byte (it goes to the user's
// terminal), a command tail fits the PSP, and the drives are distinct.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/linux/film/film_writer.h"
#include "frontend/linux/launcher/launcher_options.h"
#include "frontend/linux/launcher/machine_setup.h"
#include "frontend/linux/recordings/cast_writer.h"
#include "frontend/linux/recordings/output_guard.h"
#include "frontend/linux/recordings/picture_writer.h"
#include "frontend/linux/recordings/trace_writer.h"
#include "frontend/linux/recordings/wav_writer.h"

namespace {

// A small host directory to run in: a text file, a binary one, a
// directory and a FIFO, so that FILE and the outputs meet each kind.
// Kept for the whole run (never destroyed: the exit handler that removes
// the directory runs after static destructors may have). Each input runs
// in it and goes back to where the fuzzer was started (InWorkingDirectory),
// so that a relative corpus or artifact path stays the user's.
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
    symlink("sub", (path + "/lnk").c_str());  // for FILE's ".." after a link
    return path;
  }());
  static const bool removed_at_exit =
      std::atexit([] { std::filesystem::remove_all(WorkingDirectory()); }) == 0;
  (void)removed_at_exit;
  return dir;
}

// The fuzzer's own working directory, while an input runs in ours.
int g_started_in = -1;

// For one input: into the working directory, and back when it is done.
class InWorkingDirectory {
 public:
  explicit InWorkingDirectory(const std::string& dir) {
    if (g_started_in < 0) g_started_in = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g_started_in < 0 || chdir(dir.c_str()) != 0) std::abort();
  }
  ~InWorkingDirectory() { GoBack(); }
  InWorkingDirectory(const InWorkingDirectory&) = delete;
  InWorkingDirectory& operator=(const InWorkingDirectory&) = delete;
  static void GoBack() {
    if (g_started_in >= 0 && fchdir(g_started_in) != 0) std::abort();
  }
};

void Require(bool holds) {
  if (holds) return;
  InWorkingDirectory::GoBack();  // the crash's input is written where the user asked
  std::abort();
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
  const InWorkingDirectory in_working_directory(cwd);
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
  const host::Result<host::MachineSetup> setup = host::MakeMachineSettings(*parsed.options, cwd);
  if (!setup) {
    Require(Printable(setup.error().message) && !setup.error().message.empty());
    return 0;
  }
  Require(setup->settings.command_tail.size() <= host::kMaxCommandTail);
  const auto& drives = setup->settings.drives;
  for (size_t i = 0; i < drives.size(); ++i) {
    Require(drives[i].letter >= 'A' && drives[i].letter <= 'Z');
    for (size_t k = i + 1; k < drives.size(); ++k) Require(drives[i].letter != drives[k].letter);
  }
  host::OutputGuard outputs;  // checked only: Open() is never called
  outputs.AddFile("--trace", parsed.options->trace_path, host::kTraceRecording);
  outputs.AddFile("--wav", parsed.options->wav_path, host::kWavRecording);
  outputs.AddFile("--cast", parsed.options->cast_path, host::kCastRecording);
  outputs.AddScreensDirectory(parsed.options->screens_dir);
  outputs.AddFile("--video", parsed.options->video_path, host::kFilmRecording);
  outputs.AddFile("--png", parsed.options->png_path, host::kPictureRecording);
  const host::Status checked = outputs.Check(setup->file_host_path);
  Require(checked || Printable(checked.error().message));
  return 0;
}
