#include "host/output_guard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <iterator>
#include <optional>
#include <system_error>

#include "host/film_encoder.h"
#include "host/launcher_options.h"
#include "host/output_file.h"
#include "host/png_file.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// A host file itself, whatever path reaches it.
struct Identity {
  dev_t device;
  ino_t inode;
  bool operator==(const Identity&) const = default;
};

// stat, symbolic links followed: what an open would reach.
std::optional<struct stat> StatOf(const std::string& path) {
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0) return std::nullopt;
  return info;
}

Identity IdentityOf(const struct stat& info) { return {info.st_dev, info.st_ino}; }

// The path an output will be at, links resolved as far as it exists: two
// spellings of one place compare equal before either exists.
std::string PlaceOf(const std::string& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return fs::path(path).lexically_normal().string();
  const fs::path place = fs::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal().string() : place.string();
}

// The first `size` bytes of a regular file (fewer when it is shorter).
std::string HeadOf(const std::string& path, size_t size) {
  std::string head(size, '\0');
  const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "";
  size_t have = 0;
  while (have < size) {
    const ssize_t n = read(fd, head.data() + have, size - have);
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  close(fd);
  head.resize(have);
  return head;
}

bool LooksLikeWav(const std::string& path) {
  const std::string head = HeadOf(path, 12);
  return head.size() == 12 && head.compare(0, 4, "RIFF") == 0 && head.compare(8, 4, "WAVE") == 0;
}

bool LooksLikeTrace(const std::string& path) {
  static constexpr char kStart[] = "{\"t_us\":";
  return HeadOf(path, sizeof kStart - 1) == kStart;
}

bool LooksLikeCast(const std::string& path) {
  static constexpr char kStart[] = "{\"version\": 2,";
  return HeadOf(path, sizeof kStart - 1) == kStart;
}

// A film and a picture carry tickwave's mark in their metadata, which
// both containers and PNG keep near the start of the file.
bool HeadHolds(const std::string& path, const std::string& mark) {
  constexpr size_t kHeadBytes = 64 * 1024;
  return HeadOf(path, kHeadBytes).find(mark) != std::string::npos;
}

bool LooksLikeFilm(const std::string& path) { return HeadHolds(path, kFilmMark); }

bool LooksLikePicture(const std::string& path) {
  return HeadOf(path, 8) == "\x89PNG\r\n\x1A\n" &&
         HeadHolds(path, std::string(kPictureMark, sizeof kPictureMark - 1));
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

struct FileOutput {
  const char* option;  // "--wav"
  const std::string& path;
  bool (*looks_earlier)(const std::string& path);
  const char* kind;  // "a WAV recording"
};

std::string Named(const char* option, const std::string& path) {
  return std::string(option) + "=" + ShownArgument(path);
}

// --wav, --trace or --cast on its own.
std::string CheckFileOutput(const FileOutput& output, const std::optional<Identity>& file) {
  const std::optional<struct stat> info = StatOf(output.path);
  if (!info) return "";  // a new file (or one the open will say it cannot make)
  const std::string named = Named(output.option, output.path);
  if (file && IdentityOf(*info) == *file) {
    return named + ": that is FILE, the file being typed; a recording never replaces it";
  }
  if (!S_ISREG(info->st_mode)) {
    return named + ": that is " + KindOfFile(info->st_mode) + ", not a file to write";
  }
  if (info->st_size > 0 && !output.looks_earlier(output.path)) {
    return named + ": that file exists and is not " + output.kind +
           "; a recording replaces only an earlier one (choose a new name)";
  }
  return "";
}

std::string CheckScreensDirectory(const std::string& dir, const std::optional<Identity>& file) {
  const std::optional<struct stat> info = StatOf(dir);
  if (!info) return "";  // made by the run
  const std::string named = Named("--screens", dir);
  if (!S_ISDIR(info->st_mode)) {
    return named + ": that is " + KindOfFile(info->st_mode) + ", not a directory";
  }
  std::error_code ec;
  fs::directory_iterator entries(dir, ec);
  if (ec) return named + ": cannot read that directory";
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    struct stat entry_info {};
    const bool is_screen = IsScreenFileName(name) &&
                           lstat(entry.path().c_str(), &entry_info) == 0 &&
                           S_ISREG(entry_info.st_mode);
    if (!is_screen) {
      return named + ": that directory holds " + ShownArgument(name) +
             ", which is not a screen of an earlier run; --screens clears only its own "
             "numbered screens (choose a new or empty directory)";
    }
    if (file && IdentityOf(entry_info) == *file) {
      return named + ": " + ShownArgument(name) + " there is FILE, the file being typed";
    }
  }
  return "";
}

}  // namespace

bool IsScreenFileName(const std::string& name) {
  constexpr size_t kSuffix = 5;  // ".json"
  if (name.size() < 3 + kSuffix || name.compare(name.size() - kSuffix, kSuffix, ".json") != 0) {
    return false;
  }
  for (size_t i = 0; i + kSuffix < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

std::string CheckOutputs(const RunOutputs& outputs, const std::string& file_host_path) {
  std::optional<Identity> file;
  if (const std::optional<struct stat> info = StatOf(file_host_path)) file = IdentityOf(*info);

  const FileOutput files[] = {
      {"--wav", outputs.wav_path, LooksLikeWav, "a WAV recording"},
      {"--trace", outputs.trace_path, LooksLikeTrace, "a trace"},
      {"--cast", outputs.cast_path, LooksLikeCast, "an asciicast recording"},
      {"--video", outputs.video_path, LooksLikeFilm, "a film of tickwave's"},
      {"--png", outputs.png_path, LooksLikePicture, "a picture of tickwave's"},
  };
  for (const FileOutput& output : files) {
    if (output.path.empty()) continue;
    const std::string error = CheckFileOutput(output, file);
    if (!error.empty()) return error;
  }
  if (!outputs.screens_dir.empty()) {
    const std::string error = CheckScreensDirectory(outputs.screens_dir, file);
    if (!error.empty()) return error;
  }

  // One output in the place of another, or inside the screens' directory,
  // would be overwritten or cleared by it.
  for (size_t i = 0; i < std::size(files); ++i) {
    for (size_t j = i + 1; j < std::size(files); ++j) {
      if (!files[i].path.empty() && !files[j].path.empty() &&
          PlaceOf(files[i].path) == PlaceOf(files[j].path)) {
        return Named(files[i].option, files[i].path) + " and " +
               Named(files[j].option, files[j].path) + " are the same file";
      }
    }
  }
  // FILE that is not there yet: the program would open the recording made
  // in its place (and type it as it grows). DOS finds names in any case.
  const std::string file_place = file || file_host_path.empty() ? "" : PlaceOf(file_host_path);
  if (!file_place.empty()) {
    for (const FileOutput& output : files) {
      if (!output.path.empty() && SameIgnoringCase(PlaceOf(output.path), file_place)) {
        return Named(output.option, output.path) +
               ": that is FILE, the file to be typed; a recording never takes its place";
      }
    }
  }
  if (!outputs.screens_dir.empty()) {
    const fs::path screens = PlaceOf(outputs.screens_dir);
    if (!file_place.empty() &&
        SameIgnoringCase(fs::path(file_place).parent_path().string(), screens.string())) {
      return Named("--screens", outputs.screens_dir) +
             ": FILE would lie in that directory, which holds only the screens";
    }
    for (const FileOutput& output : files) {
      if (output.path.empty()) continue;
      const fs::path place = PlaceOf(output.path);
      if (place == screens || place.parent_path() == screens) {
        return Named(output.option, output.path) + " lies in the --screens directory " +
               ShownArgument(outputs.screens_dir) + ", which holds only the screens";
      }
    }
  }
  return "";
}

}  // namespace host
