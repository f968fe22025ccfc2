#include "frontend/linux/launcher/machine_setup.h"

#include <cstdio>
#include <memory>

#include "frontend/linux/launcher/file_argument.h"
#include "frontend/linux/launcher/standard_input.h"
#include "machine/pcsim/video.h"

namespace host {
namespace {

// The start mode must be one the adapter has.
Status CheckStartMode(const LauncherOptions& options) {
  if (pcsim::IsVideoMode(options.start_mode, options.adapter)) return {};
  char mode[8];
  std::snprintf(mode, sizeof mode, "%02Xh", options.start_mode);
  return Error{std::string("--start-mode: the EGA has no mode ") + mode +
               " (modes 11h to 13h are the VGA's)"};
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
// (DOS knows no links). Sets the command tail and FILE's host path, or
// says why FILE is refused.
Status PlaceFile(const LauncherOptions& options, char root_drive, pcsim::MachineSettings& settings,
                 std::string& tail, std::string& file_host_path) {
  const std::string& typed = options.program_arguments.front();
  if (typed == kStandardInputWord) {
    std::string rest;
    for (size_t i = 1; i < options.program_arguments.size(); ++i) {
      rest += " " + DosArgument(options.program_arguments[i], false, root_drive);
    }
    return PlaceStandardInput(options, rest, settings, tail, file_host_path);
  }
  // The directories listed here are listed once for the run: the
  // simulated DOS goes on with the same tables.
  settings.directory_tables = std::make_shared<pcsim::dos::DirectoryTables>();
  pcsim::dos::DirectoryTables* tables = settings.directory_tables.get();
  const std::string start_dir =
      HostPathOfFile(".", settings.drives, settings.current_drive, tables);
  const std::string kernel_path = root_drive != 0 ? KernelResolvedFile(typed, start_dir) : "";
  const std::string& argument = kernel_path.empty() ? typed : kernel_path;
  file_host_path = HostPathOfFile(argument, settings.drives, settings.current_drive, tables);
  const CheckedFile checked =
      OpenCheckedFile(ShownArgument(typed), file_host_path, options.raw ? "" : options.encoding);
  if (!checked) return checked.error();
  settings.launcher_file = *checked;
  // FILE goes by a name the program can open: by its long path, quoted
  // when it holds a space, where the host offers long names, else by its
  // short path; the words after it as typed.
  const bool by_long_path = settings.host == pcsim::HostKind::WindowsDosBox &&
                            settings.unsupported_services.count(0x716C) == 0;
  const FileArgument file =
      PlaceFileArgument(argument, file_host_path, start_dir, root_drive, settings.drives,
                        by_long_path ? FileNaming::LongNames : FileNaming::ShortNames, tables);
  if (const std::string device = DeviceNamed(file.dos_text); !device.empty()) {
    return Error{ShownArgument(typed) + ": DOS reads this name as its device " + device +
                 ", not as a file (so it does CON, AUX, PRN, NUL, CLOCK$, COM1-4 and LPT1-3, in "
                 "any case and with any extension); copy or rename the file to another name and "
                 "type that"};
  }
  if (file.own_drive) settings.drives.push_back(*file.own_drive);
  if (!options.raw) {
    settings.text_view_file = file_host_path;
    settings.text_view_encoding = options.encoding;
  }
  tail = " " + file.dos_text;
  for (size_t i = 1; i < options.program_arguments.size(); ++i) {
    tail += " " + DosArgument(options.program_arguments[i], false, root_drive);
  }
  return {};
}

}  // namespace

Result<MachineSetup> MakeMachineSettings(const LauncherOptions& options,
                                         const std::string& host_cwd) {
  pcsim::MachineSettings settings;
  settings.host = options.host;
  settings.unsupported_services = options.unsupported_services;
  settings.adapter = options.adapter;
  settings.real_time = !options.headless;
  if (Status mode = CheckStartMode(options); !mode) return mode.error();
  settings.start_ticks = options.start_ticks;
  settings.start_mode = options.start_mode;
  const char root_drive = MapDrives(options, host_cwd, settings);

  std::string tail;
  std::string file_host_path;
  if (options.tail_override) {
    tail = *options.tail_override;
  } else if (!options.program_arguments.empty()) {
    if (Status placed = PlaceFile(options, root_drive, settings, tail, file_host_path); !placed)
      return placed.error();
  }
  if (tail.size() > kMaxCommandTail) {
    return Error{"the command line is " + std::to_string(tail.size()) +
                 " characters long as DOS sees it (\"" + ShownArgument(tail) +
                 "\"); DOS allows at most 127"};
  }
  settings.command_tail = tail;
  return MachineSetup{settings, file_host_path};
}

}  // namespace host
