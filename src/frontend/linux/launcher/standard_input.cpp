/*
 * Decides whether standard input can serve as FILE and, if so, wires it into the machine settings
 * as a file on drive C:. PlaceStandardInput opens the stream, installs the binary check, reads,
 * and only then fills in the settings, so a refusal leaves them untouched.
 */
#include "frontend/linux/launcher/standard_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "frontend/linux/launcher/exit_code.h"
#include "frontend/linux/launcher/file_argument.h"
#include "machine/pcsim/dos/drives.h"
#include "machine/pcsim/stream_file.h"

namespace host {

bool StandardInputIsRedirected() {
  struct stat info {};
  // A character device such as /dev/null is no terminal, yet still gives false below.
  if (isatty(0) || fstat(0, &info) != 0) return false;
  return S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || S_ISREG(info.st_mode);
}

Status PlaceStandardInput(const LauncherOptions& options, const std::string& rest_tail,
                          pcsim::MachineSettings& settings, std::string& tail,
                          std::string& file_host_path) {
  if (isatty(0)) {
    return Error{
        "FILE - reads standard input, which is this terminal: pipe text in (fortune | "
        "tickwave) or name a file"};
  }
  std::string error;
  std::shared_ptr<pcsim::StreamFile> stream = pcsim::StreamFile::Open(0, error);
  if (stream == nullptr) return Error{error};
  const std::string encoding = options.raw ? "" : options.encoding;
  // Installed before any reading, so the first bytes are checked too. An empty string accepts the
  // text. The encoding is captured by value because the stream outlives this call.
  stream->SetHeadCheck(
      [encoding](int spool_fd, uint64_t, bool) {
        const Status text = BinaryRefusal(kStandardInputShown, spool_fd, encoding);
        return text ? std::string() : text.error().message;
      },
      kBinaryCheckBytes, Code(ExitCode::BadCommandLine));
  if (options.headless) {
    // All of it before the run: the same text gives the same run.
    if (!stream->ReadWhole(error)) return Error{error};
  } else {
    stream->Pump();
  }
  // Asked after reading, since the check runs on the bytes read.
  if (!stream->refusal().empty()) return Error{stream->refusal()};

  std::string c_root = "/";
  for (const pcsim::DriveMapping& drive : settings.drives) {
    if (drive.letter == 'C') c_root = drive.host_dir;
  }
  file_host_path = pcsim::dos::JoinHostPath(c_root, pcsim::kStreamFileName);
  settings.stream_file = std::move(stream);
  if (!options.raw) {
    settings.text_view_file = file_host_path;
    settings.text_view_encoding = options.encoding;
  }
  // Starts with a space, as the tail of a named FILE does; rest_tail brings its own.
  tail = std::string(" C:\\") + pcsim::kStreamFileName + rest_tail;
  return {};
}

}  // namespace host
