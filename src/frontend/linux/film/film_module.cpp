#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <string>
#include <vector>

#include "frontend/linux/film/film_encoder.h"
#include "frontend/linux/film/trusted_module.h"

namespace host {
namespace {

std::string LowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

constexpr char kModuleName[] = "tickwave_film.so";

// Set by UseFilmModuleAt: the one place looked at instead of the two.
std::string& ModuleOverride() {
  static std::string path;
  return path;
}

// Where the module may be, by the program's own place (its real path):
// installed, P/bin/tickwave with P/lib/tickwave/tickwave_film.so; in the
// build tree, build/tickwave beside build/tickwave_film.so.
std::vector<std::string> ModuleCandidates() {
  if (!ModuleOverride().empty()) return {ModuleOverride()};
  char program[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
  if (n <= 0) return {};
  const std::string path(program, static_cast<size_t>(n));
  const std::string dir = path.substr(0, path.rfind('/'));
  const size_t up = dir.rfind('/');
  const std::string prefix = up == std::string::npos ? "" : dir.substr(0, up);
  return {prefix + "/lib/tickwave/" + kModuleName, dir + "/" + kModuleName};
}

// The first candidate that is trusted (trusted_module.h), loaded from the
// very descriptor its checks were made on; nullptr and, for each place
// looked at, why it was not taken.
void* LoadTrustedModule(std::string& reasons) {
  for (const std::string& candidate : ModuleCandidates()) {
    std::string reason;
    const int fd = OpenTrustedFile(candidate, geteuid(), reason);
    if (fd >= 0) {
      const std::string by_descriptor = "/proc/self/fd/" + std::to_string(fd);
      void* module = dlopen(by_descriptor.c_str(), RTLD_NOW | RTLD_LOCAL);
      close(fd);
      if (module != nullptr) return module;
      const char* error = dlerror();
      reason = error != nullptr ? error : "it cannot be loaded";
    }
    reasons += (reasons.empty() ? "looked at " : "; ") + candidate + " (" + reason + ")";
  }
  if (reasons.empty()) reasons = "the program cannot tell where it is (/proc/self/exe)";
  return nullptr;
}

}  // namespace

std::optional<FilmContainer> FilmContainerOf(const std::string& path) {
  const std::string extension = LowerExtension(path);
  if (extension == "mp4") return FilmContainer::Mp4;
  if (extension == "webm") return FilmContainer::WebM;
  if (extension == "gif") return FilmContainer::Gif;
  return std::nullopt;
}

Result<std::unique_ptr<FilmEncoder>> LoadFilmEncoder() {
  // Loaded once for the run and never unloaded: FFmpeg keeps threads and
  // tables of its own.
  static void* module = nullptr;
  std::string reasons;
  if (module == nullptr) module = LoadTrustedModule(reasons);
  if (module == nullptr) {
    return Error{"no trusted film module (tickwave_film.so, FFmpeg's encoders) was found: " +
                 reasons};
  }
  using NewEncoder = FilmEncoder* (*)();
  const auto make = reinterpret_cast<NewEncoder>(dlsym(module, "TickwaveNewFilmEncoder"));
  if (make == nullptr) {
    return Error{"the film module (tickwave_film.so) has no encoder"};
  }
  return std::unique_ptr<FilmEncoder>(make());
}

void UseFilmModuleAt(const std::string& path) { ModuleOverride() = path; }

}  // namespace host
